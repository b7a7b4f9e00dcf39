# shellcheck shell=bash
# How an account's app hands its wake schedule to the helper, written the way
# the app writes it: by that account, into a temporary file beside its own
# schedule in the data folder's schedules folder, renamed over it. This is the
# only place in the virtual-machine tests that knows the schedule's layout.
#   write_schedule ACCOUNT EPOCH   the account's next alarm is at EPOCH
#   write_schedule ACCOUNT none    the account has no alarm any more
# One file per account, named by its user id, carrying the instant itself.
# shellcheck disable=SC2034 # read by the tests that source this
SCHEDULE_PER_ACCOUNT=yes
SCHEDULES=/Users/Shared/Solvane/schedules

write_schedule() {
    local account=$1 when=$2 uid
    uid=$(id -u "$account")
    if [ "$when" = none ]; then
        setpriv --reuid="$account" --regid="$account" --init-groups rm -f "$SCHEDULES/$uid.json"
        return
    fi
    printf '{\n  "nextWake": "%s",\n  "enabled": true,\n  "alarmTime": "%s",\n  "label": "virtual machine",\n  "nextWakeEpoch": %s\n}' \
        "$(date -d "@$when" +%Y-%m-%dT%H:%M:%S)" "$(date -d "@$when" +%H:%M)" "$when" |
        setpriv --reuid="$account" --regid="$account" --init-groups sh -c \
            'new="$1/.$2.json.$(od -An -N4 -tx4 /dev/urandom | tr -d " ")" && (umask 077 && cat >"$new") && mv -f "$new" "$1/$2.json"' \
            sh "$SCHEDULES" "$uid"
}
