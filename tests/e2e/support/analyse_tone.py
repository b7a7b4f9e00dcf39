#!/usr/bin/python3
"""Analyses a recording of a ringing alarm tone (raw signed 16-bit mono).

    analyse_tone.py FILE RATE

Prints one JSON object: where the sound starts, the loudest sample before the
first note's attack (a click shows there), each note's onset, dominant
frequency and peak level, the longest stretch of digital silence inside a
note (an underrun shows there), and how the note opens after a rest: its level
in the first millisecond after the rest's digital silence, as a share of its
peak (a note whose attack was lost starts loud, with a click). The test
compares these with the tone's table.
"""
import json
import sys

import numpy as np


def opening(samples, begin, rate, peak):
    """The level of the first millisecond after the digital silence that
    ends within 30 ms before `begin`, as a share of `peak`; None when the
    note follows no such silence (a rest of at least 5 ms)."""
    ms = rate // 1000
    before = samples[max(0, begin - 30 * ms): begin]
    silent = np.abs(before) < 1.0 / 32768.0
    loud = np.flatnonzero(~silent)
    quiet = np.flatnonzero(silent)
    if quiet.size == 0:
        return None
    last_quiet = int(quiet[-1])
    # The rest: the silent run that ends at last_quiet, at least 5 ms long.
    earlier_loud = loud[loud < last_quiet]
    run_start = int(earlier_loud[-1]) + 1 if earlier_loud.size else 0
    if last_quiet - run_start + 1 < 5 * ms:
        return None
    start = begin - before.size + last_quiet + 1
    if peak <= 0:
        return None
    return float(np.abs(samples[start: start + ms]).max() / peak)


def main():
    path, rate = sys.argv[1], int(sys.argv[2])
    samples = np.fromfile(path, dtype="<i2").astype(np.float64) / 32768.0
    if samples.size == 0:
        print(json.dumps({"samples": 0}))
        return
    # Level in 5 ms frames.
    frame = rate // 200
    frames = samples[: samples.size // frame * frame].reshape(-1, frame)
    level = np.abs(frames).max(axis=1)
    peak = float(level.max())
    result = {"samples": int(samples.size), "seconds": samples.size / rate, "peak": peak, "notes": []}
    if peak < 1e-3:
        print(json.dumps(result))
        return

    # Note onsets: frames that rise above a quarter of their neighbourhood's
    # loudest level after a quieter frame. Threshold relative to the local
    # peak, so the fade-in's quiet first notes count too.
    window = 200  # one second of frames
    local = np.array([level[max(0, i - window): i + window].max() for i in range(level.size)])
    loud = level > np.maximum(local * 0.25, 2e-3)
    starts = np.flatnonzero(loud[1:] & ~loud[:-1]) + 1
    if loud[0]:
        starts = np.concatenate([[0], starts])
    first = int(starts[0]) * frame if starts.size else 0
    # Anything before the first note's attack began: 20 ms ahead of the onset.
    lead = max(0, first - int(0.02 * rate))
    result["start_seconds"] = first / rate
    result["max_before_start"] = float(np.abs(samples[:lead]).max()) if lead else 0.0

    for index, start in enumerate(starts):
        begin = int(start) * frame
        end = int(starts[index + 1]) * frame if index + 1 < starts.size else samples.size
        # The body of the note: its first 60 % (the envelope falls to 0 at its end).
        body = samples[begin: begin + int((end - begin) * 0.6)]
        if body.size < rate // 50:
            continue
        spectrum = np.abs(np.fft.rfft(body * np.hanning(body.size), n=max(body.size, rate)))
        bin_hz = rate / max(body.size, rate)
        k = int(np.argmax(spectrum[1:])) + 1
        # Longest run of exact digital silence inside the body, in ms.
        silent = np.abs(body) < 1.0 / 32768.0
        longest = run = 0
        for s in silent[rate // 100:]:  # skip the attack's first 10 ms
            run = run + 1 if s else 0
            longest = max(longest, run)
        peak = float(np.abs(body).max())
        result["notes"].append({
            "onset": begin / rate,
            "frequency": k * bin_hz,
            "peak": peak,
            "longest_silence_ms": longest * 1000.0 / rate,
            "opening": opening(samples, begin, rate, peak),
        })
    print(json.dumps(result))


if __name__ == "__main__":
    main()
