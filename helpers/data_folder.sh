# Sourced by install.sh after common.sh: makes the shared data folder that
# every local user's app writes the schedule into and the root daemon logs
# into. Its parent is writable by every account, so any of them may put a
# link, a file or a folder of its own at the data folder's path at any
# moment. Nothing here acts on that path through a link:
#  - a new folder is made under a random name (mkdir never follows a link),
#    given its mode while it is root's own entry in a sticky folder (which no
#    other account can rename or remove), then renamed into place (a rename
#    replaces at most an empty folder and never follows a link at its target);
#  - whatever stood at the path before is first renamed into a folder only
#    root can enter, and only looked at and changed there.
# Needs GNU coreutils (stat -c, mv -T).

SHARED=$ROOT/Users/Shared
DATA=$SHARED/Solvane
OWNER=$(id -u)
OWNER_GROUP=$(id -g)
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

# Moves what stands at the data folder's path into a private folder; a
# folder is taken over there with its contents (owner and mode set, put
# back), a link is dropped, anything else is kept aside and named on output.
# Returns 1 when the path changed under it (the caller looks again).
set_aside_data_entry() {
    local aside fields type uid mode
    aside=$(mktemp -d "$SHARED/.Solvane.aside.XXXXXXXX") || fail "cannot create a private folder in $SHARED"
    if ! mv -T -- "$DATA" "$aside/Solvane" 2>/dev/null; then
        rmdir -- "$aside"
        return 1
    fi
    fields=$(entry_of "$aside/Solvane") || fail "cannot examine $aside/Solvane"
    IFS=: read -r type uid mode <<<"$fields"
    case $type in
    directory)
        # 00777: GNU chmod keeps a folder's set-id bits for a plain 777.
        chown -h -- "$OWNER:$OWNER_GROUP" "$aside/Solvane" ||
            fail "cannot take over the data folder (owned by user id $uid), kept at $aside/Solvane"
        chmod 00777 -- "$aside/Solvane" || fail "cannot open the data folder to all users, kept at $aside/Solvane"
        if mv -T -- "$aside/Solvane" "$DATA" 2>/dev/null; then
            rmdir -- "$aside"
            [ "$uid" = "$OWNER" ] || echo "Took over $DATA from user id $uid; its contents were kept."
        else
            echo "Kept the earlier $DATA (user id $uid) at $aside/Solvane: the path was taken again."
            return 1
        fi
        ;;
    "symbolic link")
        rm -f -- "$aside/Solvane" && rmdir -- "$aside"
        ;;
    *)
        echo "Moved the $type that stood at $DATA (user id $uid) to $aside/Solvane."
        ;;
    esac
}

# Puts a new, empty, world-writable folder of our own at the data folder's
# path; returns 1 when something took the path first.
place_new_data_folder() {
    local fresh
    fresh=$(mktemp -d "$SHARED/.Solvane.new.XXXXXXXX") || fail "cannot create a folder in $SHARED"
    chmod 00777 -- "$fresh" || { rmdir -- "$fresh"; fail "cannot set the mode of $fresh"; }
    mv -T -- "$fresh" "$DATA" 2>/dev/null || { rmdir -- "$fresh"; return 1; }
}

# Leaves the data folder as a folder of root's, mode 777 (the app of every
# user writes into it), or fails.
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
        # Final: no other account can rename or remove root's entry in a sticky folder.
        [ "$type" = directory ] && [ "$uid" = "$OWNER" ] && [ "$mode" = 777 ] && return 0
        set_aside_data_entry || true
    done
    fail "the data folder $DATA kept changing while it was being made; another account may be interfering"
}
