# Sourced by install.sh after common.sh: makes the data folder, root's own,
# into which the root daemon logs, and inside it the folder `schedules`,
# into which every local account's app writes its own schedule (sticky, so
# no account can rename or remove another's file; not readable by others,
# so no account can list the others' files). The parent /Users/Shared is
# writable by every account, so any of them may put a link, a file or a
# folder of its own at the data folder's path at any moment. Nothing here
# acts on that path through a link:
#  - a new folder is made under a random name (mkdir never follows a link),
#    given its mode while it is root's own entry in a sticky folder (which no
#    other account can rename or remove), then renamed into place (a rename
#    replaces at most an empty folder and never follows a link at its target);
#  - whatever another account put at the path is first renamed into a folder
#    only root can enter, and removed there;
#  - a folder of root's from the earlier, world-writable layout is closed
#    first (mode 755), and only then emptied of what others put in it.
# Needs GNU coreutils (stat -c, mv -T).

SHARED=$ROOT/Users/Shared
DATA=$SHARED/Solvane
SCHEDULES=$DATA/schedules
OWNER=$(id -u)
DATA_ATTEMPTS=10

# "type:uid:mode" of the path itself, a link not followed; mode in octal
# with its special bits (1777, 2755 ...).
entry_of() { stat -c '%F:%u:%a' -- "$1" 2>/dev/null; }

# Only root (or the account running this) may be able to change the entries
# of a folder the data folder hangs from: owned by it, not a link, and either
# writable by no one else or sticky.
check_trusted_folder() {
    local fields type uid mode
    fields=$(entry_of "$1") || fail "cannot examine $1"
    IFS=: read -r type uid mode <<<"$fields"
    [ "$type" = directory ] || fail "$1 is not a folder ($type)"
    [ "$uid" = 0 ] || [ "$uid" = "$OWNER" ] || fail "$1 belongs to user id $uid, not to root"
    (((8#$mode & 8#022) == 0 || (8#$mode & 8#1000) != 0)) ||
        fail "$1 is writable by other accounts and not sticky (mode $mode)"
}

# Creates FOLDER with MODE when nothing stands at its path; its parent must
# already be trusted, so nothing can be swapped in between.
make_trusted_folder() {
    if [ ! -e "$1" ] && [ ! -L "$1" ]; then
        step "creating $1" install -d -m "$2" "$1"
    fi
    check_trusted_folder "$1"
}

# Moves what stands at the data folder's path into a private folder and
# removes it there; returns 1 when the path changed under it (the caller
# looks again).
set_aside_data_entry() {
    local aside fields type uid mode
    aside=$(mktemp -d "$SHARED/.Solvane.aside.XXXXXXXX") || fail "cannot create a private folder in $SHARED"
    if ! mv -T -- "$DATA" "$aside/Solvane" 2>/dev/null; then
        rmdir -- "$aside"
        return 1
    fi
    fields=$(entry_of "$aside/Solvane") || fail "cannot examine $aside/Solvane"
    IFS=: read -r type uid mode <<<"$fields"
    # Schedules written before the helper was installed go with it: each
    # account's app writes its own again when its alarms change, and the
    # panel does so right after the installation.
    rm -rf --one-file-system -- "$aside" || fail "cannot remove what stood at $DATA (kept at $aside)"
    echo "Removed the $type that stood at $DATA (user id $uid)."
}

# Puts a new, empty folder of our own at the data folder's path; returns 1
# when something took the path first.
place_new_data_folder() {
    local fresh
    fresh=$(mktemp -d "$SHARED/.Solvane.new.XXXXXXXX") || fail "cannot create a folder in $SHARED"
    chmod 00755 -- "$fresh" || { rmdir -- "$fresh"; fail "cannot set the mode of $fresh"; }
    mv -T -- "$fresh" "$DATA" 2>/dev/null || { rmdir -- "$fresh"; return 1; }
}

# Inside the data folder, once only root can change its entries: keeps a
# helper.log of root's and a schedules folder of root's, removes everything
# else (the earlier layout's shared schedule.json and whatever other
# accounts put there while it was open to them).
settle_data_contents() {
    local entry name fields type uid mode
    for entry in "$DATA"/* "$DATA"/.[!.]* "$DATA"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        name=${entry##*/}
        fields=$(entry_of "$entry") || continue
        IFS=: read -r type uid mode <<<"$fields"
        case $name:$type:$uid in
        "helper.log:regular file:$OWNER" | "helper.log:regular empty file:$OWNER") ;;
        "schedules:directory:$OWNER") ;;
        *) rm -rf --one-file-system -- "$entry" || fail "cannot remove $entry" ;;
        esac
    done
    [ ! -e "$DATA/helper.log" ] || chmod 0644 -- "$DATA/helper.log" || fail "cannot set the mode of helper.log"
    if [ ! -e "$SCHEDULES" ]; then
        step "creating $SCHEDULES" install -d -m 1733 -- "$SCHEDULES"
    fi
    chmod 01733 -- "$SCHEDULES" || fail "cannot set the mode of $SCHEDULES"
}

# Leaves the data folder as a folder of root's, mode 755, holding the
# schedules folder (root's, mode 1733), or fails.
prepare_data_folder() {
    local attempt fields type uid mode
    make_trusted_folder "$ROOT/Users" 755
    make_trusted_folder "$SHARED" 1777
    for ((attempt = 0; attempt < DATA_ATTEMPTS; attempt++)); do
        if ! fields=$(entry_of "$DATA"); then
            place_new_data_folder || true
            continue
        fi
        IFS=: read -r type uid mode <<<"$fields"
        if [ "$type" = directory ] && [ "$uid" = "$OWNER" ]; then
            # No other account can rename or remove root's entry in a sticky
            # folder; once closed, none can change what is inside.
            chmod 00755 -- "$DATA" || fail "cannot set the mode of $DATA"
            settle_data_contents
            return 0
        fi
        set_aside_data_entry || true
    done
    fail "the data folder $DATA kept changing while it was being made; another account may be interfering"
}
