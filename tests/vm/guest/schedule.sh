# shellcheck shell=bash
# How an account's app hands its wake schedule to the helper, written the way
# the app writes it: by that account, into a temporary file in the shared
# data folder renamed over the schedule. This is the only place in the
# virtual-machine tests that knows the schedule's layout.
#   write_schedule ACCOUNT EPOCH   the account's next alarm is at EPOCH
#   write_schedule ACCOUNT none    the account has no alarm any more
# One schedule.json for every account, its nextWake a local date-time.
# shellcheck disable=SC2034 # read by the tests that source this
SCHEDULE_PER_ACCOUNT=no
DATA=/Users/Shared/Solvane

write_schedule() {
    local account=$1 when=$2
    if [ "$when" = none ]; then
        setpriv --reuid="$account" --regid="$account" --init-groups rm -f "$DATA/schedule.json"
        return
    fi
    printf '{\n  "nextWake": "%s",\n  "enabled": true,\n  "alarmTime": "%s",\n  "label": "virtual machine"\n}' \
        "$(date -d "@$when" +%Y-%m-%dT%H:%M:%S)" "$(date -d "@$when" +%H:%M)" |
        setpriv --reuid="$account" --regid="$account" --init-groups sh -c \
            'new=$(mktemp "$1/.schedule.json.XXXXXXXX") && cat >"$new" && chmod 644 "$new" && mv -f "$new" "$1/schedule.json"' \
            sh "$DATA"
}
