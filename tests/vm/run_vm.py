#!/usr/bin/env python3
"""Boots the test virtual machine under QEMU and judges its suspends.

The guest runs the helper's tests and says on its serial line what it
expects of each suspend ("VMTEST wake NAME EPOCH", "VMTEST asleep NAME
EPOCH"); whether and when it woke is read from QEMU's own SUSPEND and WAKEUP
events, which carry the host's clock. Every serial line is kept with the
host time it arrived, every QMP event as QEMU sent it. Ends with
"N passed, N failed"; QEMU is stopped by its pid on every path.
"""

import argparse
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from datetime import datetime

WITHIN = 2.0        # a wake counts when it comes this close to its set second
RESCUE_AFTER = 60   # a guest still asleep this long after its wake is woken
ASLEEP_GRACE = 10   # how long past the cleared wake a guest must sleep on
SILENT_LIMIT = 120  # a guest that has printed nothing by then never booted


def stamp(t):
    return datetime.fromtimestamp(t).strftime("%H:%M:%S.%f")[:-3]


class Machine:
    """One QEMU process, its serial line and its QMP events."""

    def __init__(self, args, logs):
        self.lock = threading.Lock()
        self.events = []      # (host time, name, data)
        self.lines = []       # (host time, words) of VMTEST lines
        self.said_anything = False
        self.rescued = []     # host times the runner woke the guest itself
        self.serial_log = open(os.path.join(logs, "vm-serial.log"), "w", buffering=1)
        self.qmp_log = open(os.path.join(logs, "vm-qmp.log"), "w", buffering=1)
        self.sock_dir = tempfile.mkdtemp(prefix="solvane-vm-")
        self.qmp_path = os.path.join(self.sock_dir, "qmp")
        command = [
            "qemu-system-x86_64",
            # Emulated, never KVM: where /dev/kvm exists but cannot run a
            # guest (nested under another hypervisor), QEMU takes it all the
            # same and the guest hangs before its first line. The suspends
            # are judged by QEMU's own events, so emulation loses nothing.
            "-machine", "pc,hpet=off,accel=tcg",
            "-global", "PIIX4_PM.disable_s3=0",
            "-smp", "1", "-m", "512",
            "-kernel", os.path.join(args.image, "vmlinuz"),
            "-initrd", os.path.join(args.image, "initrd.img"),
            "-append", "root=/dev/vda rw console=ttyS0 no_console_suspend",
            "-drive", f"file={os.path.join(args.image, 'root.img')},format=raw,if=virtio,snapshot=on",
            "-drive", f"file={args.payload},format=raw,if=virtio,readonly=on",
            "-rtc", "base=utc,clock=host",
            "-display", "none", "-monitor", "none", "-nic", "none",
            "-serial", "stdio",
            "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
            "-no-reboot",
        ]
        self.qmp_log.write("# " + " ".join(command) + "\n")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.qmp = None
        self.stopped = False
        threading.Thread(target=self._read_serial, daemon=True).start()

    def _read_serial(self):
        for raw in self.process.stdout:
            now = time.time()
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            # QEMU's own warnings share the line; they do not show a boot.
            if not line.startswith("qemu-system"):
                self.said_anything = True
            self.serial_log.write(f"{stamp(now)} {line}\n")
            match = re.search(r"VMTEST (.*)$", line)
            if match:
                with self.lock:
                    self.lines.append((now, match.group(1).split(" ", 2)))

    def connect(self, limit=30):
        end = time.time() + limit
        while time.time() < end and self.process.poll() is None:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.connect(self.qmp_path)
                self.qmp = sock
                self._qmp_file = sock.makefile("rwb", buffering=0)
                self._qmp_file.readline()  # the greeting
                self.command("qmp_capabilities")
                threading.Thread(target=self._read_qmp, daemon=True).start()
                return True
            except OSError:
                sock.close()
                time.sleep(0.2)
        return False

    def command(self, name):
        self.qmp_log.write(f"{stamp(time.time())} -> {name}\n")
        self._qmp_file.write(json.dumps({"execute": name}).encode() + b"\n")

    def _read_qmp(self):
        for raw in self._qmp_file:
            self.qmp_log.write(f"{stamp(time.time())} {raw.decode().strip()}\n")
            message = json.loads(raw)
            if "event" in message:
                ts = message["timestamp"]
                with self.lock:
                    self.events.append((ts["seconds"] + ts["microseconds"] / 1e6, message["event"],
                                        message.get("data")))

    def asleep_since(self):
        """Host time of the suspend the guest is in, or None when awake."""
        with self.lock:
            for t, name, _ in reversed(self.events):
                if name == "WAKEUP":
                    return None
                if name == "SUSPEND":
                    return t
        return None

    def stop(self):
        if self.stopped:
            return
        self.stopped = True
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.qmp:
            self.qmp.close()
        try:
            os.unlink(self.qmp_path)
        except OSError:
            pass
        os.rmdir(self.sock_dir)


def expectation_for(machine, since):
    """The latest wake or asleep line before a suspend that began at `since`."""
    with machine.lock:
        found = None
        for t, words in machine.lines:
            if t <= since + 1 and words[0] in ("wake", "asleep"):
                found = (t, words)
        return found


def run(machine, limit):
    """Lets the guest run its tests, waking it where it must not sleep on."""
    started = time.time()
    end = started + limit
    while time.time() < end and machine.process.poll() is None:
        if not machine.said_anything and time.time() - started > SILENT_LIMIT:
            return False
        with machine.lock:
            done = any(words[0] == "done" for _, words in machine.lines)
        if done:
            break
        since = machine.asleep_since()
        if since is not None:
            line = expectation_for(machine, since)
            if line is None:
                due = since + 600
            elif line[1][0] == "wake":
                due = int(line[1][2]) + RESCUE_AFTER
            else:
                due = int(line[1][2]) + ASLEEP_GRACE
            if time.time() >= due and (not machine.rescued or machine.rescued[-1] < since):
                machine.rescued.append(time.time())
                machine.command("system_wakeup")
        time.sleep(0.2)
    # The guest powers off after its last line.
    try:
        machine.process.wait(60)
    except subprocess.TimeoutExpired:
        pass
    return True


def judge(machine):
    """Pairs each expectation with the suspend and wake that followed it."""
    results = []
    with machine.lock:
        lines, events, rescued = list(machine.lines), list(machine.events), list(machine.rescued)
    for index, (t, words) in enumerate(lines):
        kind = words[0]
        name = words[1] if len(words) > 1 else "?"
        detail = words[2] if len(words) > 2 else ""
        if kind in ("ok", "fail"):
            results.append((kind == "ok", name, detail))
        elif kind in ("skip", "info"):
            print(f"{kind} {name} {detail}")
        elif kind in ("wake", "asleep"):
            epoch = int(detail)
            until = lines[index + 1][0] if index + 1 < len(lines) else float("inf")
            suspend = next((e for e in events if e[1] == "SUSPEND" and t - 1 <= e[0] < until), None)
            if suspend is None:
                results.append((False, name, "the machine never suspended"))
                continue
            wake = next((e for e in events if e[1] == "WAKEUP" and e[0] > suspend[0]), None)
            woken_by_us = wake is not None and any(suspend[0] < r <= wake[0] + 0.5 for r in rescued)
            if kind == "wake":
                if wake is None:
                    results.append((False, name, f"set for {stamp(epoch)}, never woke"))
                elif woken_by_us:
                    results.append((False, name, f"set for {stamp(epoch)}, still asleep {RESCUE_AFTER} s later"))
                else:
                    late = wake[0] - epoch
                    results.append((abs(late) <= WITHIN, name,
                                    f"set for {stamp(epoch)}, suspended {stamp(suspend[0])}, "
                                    f"woke {stamp(wake[0])} ({late:+.2f} s)"))
            else:
                slept = wake[0] - epoch if wake else None
                good = wake is not None and woken_by_us and slept >= ASLEEP_GRACE
                results.append((good, name, f"cleared wake {stamp(epoch)}, " +
                                (f"woke {stamp(wake[0])} ({slept:+.2f} s, "
                                 f"{'by the runner' if woken_by_us else 'by itself'})" if wake else "never woke")))
    if not any(words[0] == "done" for _, words in lines):
        results.append((False, "guest-finished", "the guest did not finish its tests (see vm-serial.log)"))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--image", required=True, help="folder with root.img, vmlinuz, initrd.img")
    parser.add_argument("--payload", required=True, help="the test disk")
    parser.add_argument("--logs", required=True)
    parser.add_argument("--limit", type=int, default=1500, help="seconds the guest may take")
    args = parser.parse_args()
    os.makedirs(args.logs, exist_ok=True)

    try:
        machine = Machine(args, args.logs)
    except OSError as error:
        print(f"FAIL qemu-started: {error}")
        print("0 passed, 1 failed")
        return 1
    stop = lambda *_: (machine.stop(), sys.exit(130))
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        booted = machine.connect() and run(machine, args.limit)
        if not machine.qmp:
            results = [(False, "qemu-started", "no QMP connection")]
        elif not booted:
            results = [(False, "guest-booted", f"nothing on the serial line in {SILENT_LIMIT} s")]
        else:
            results = judge(machine)
    finally:
        machine.stop()

    for good, name, detail in results:
        print(f"{'ok  ' if good else 'FAIL'} {name}{': ' + detail if detail else ''}")
    passed = sum(1 for good, _, _ in results if good)
    print(f"logs: {os.path.join(args.logs, 'vm-serial.log')}, {os.path.join(args.logs, 'vm-qmp.log')}")
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
