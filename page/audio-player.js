// audio-player: filled in by its module's work.
