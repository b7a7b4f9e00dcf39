// alarm-manager: filled in by its module's work.
