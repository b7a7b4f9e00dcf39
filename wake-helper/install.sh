#!/bin/bash
# Installs the Solvane wake helper. Run as root by the app, with the folder
# holding this script and the helper's files as the first argument.
# All or nothing: when a step fails, every file placed is removed again (an
# earlier version's files are put back), so the app never sees a helper that
# was half installed.
set -u

HERE=$(dirname "${BASH_SOURCE[0]}")
# Installed, this script runs as root: common.sh is read only when it and
# its folder are root's alone (then refuse_unless_roots checks the rest).
if [ "$(cd -P -- "$HERE" && pwd)" = "$(cd -P -- "${SOLVANE_INSTALL_ROOT:-}/usr/libexec/solvane/helpers" 2>/dev/null && pwd)" ] &&
    [ -n "$(find "$HERE/" "$HERE/common.sh" -maxdepth 0 \( ! -uid 0 -o -perm /022 -o ! -type f ! -type d \) -print 2>&1)" ]; then
    echo "install.sh: refusing to run as root: $HERE/common.sh or its folder is not root's alone" >&2
    exit 1
fi
. "$HERE/common.sh" || { echo "install.sh: common.sh missing beside it" >&2; exit 1; }
refuse_unless_roots "$HERE"
. "$HERE/data_folder.sh" || fail "data_folder.sh missing beside it"

[ $# -ge 1 ] && [ -n "$1" ] || fail "usage: install.sh HELPERS_FOLDER"
SOURCE=$1
[ -d "$SOURCE" ] || fail "helpers folder not found: $SOURCE"
refuse_unless_roots "$SOURCE"
[ -f "$SOURCE/SolvaneWakeHelper" ] || fail "helper program missing from $SOURCE"
[ -f "$SOURCE/$LABEL.plist" ] || fail "job description missing from $SOURCE"
SYSTEM=$(uname -s)
case $SYSTEM in
Linux) [ -f "$SOURCE/$LABEL.service" ] || fail "service unit missing from $SOURCE" ;;
Darwin) ;;
*) fail "unsupported system $SYSTEM" ;;
esac

# What undo_changes takes back, in the order it was done.
CREATED_FOLDERS=()  # deepest first
PLACED=()           # installed files
PREVIOUS=()         # for each, a link to the file it replaced, or ""
SERVICE_CHANGED=no  # the service manager was told about the new files
REINSTALL=no        # an earlier unit (Linux) or job (macOS) was replaced

undo_changes() {
    local i problems=()
    for ((i = ${#PLACED[@]} - 1; i >= 0; i--)); do
        if [ -n "${PREVIOUS[i]}" ]; then
            mv -f -T -- "${PREVIOUS[i]}" "${PLACED[i]}" || problems+=("${PLACED[i]} could not be put back")
        else
            rm -f -- "${PLACED[i]}" || problems+=("${PLACED[i]} could not be removed")
        fi
    done
    for ((i = 0; i < ${#CREATED_FOLDERS[@]}; i++)); do
        rmdir -- "${CREATED_FOLDERS[i]}" 2>/dev/null
    done
    if [ "$SERVICE_CHANGED" = yes ]; then
        if [ "$SYSTEM" = Darwin ]; then
            launchctl unload "$JOB" >/dev/null 2>&1
            [ "$REINSTALL" = no ] || launchctl load -w "$JOB" >/dev/null 2>&1
        elif [ "$REINSTALL" = yes ]; then
            # The earlier version's unit is back: let it run again.
            systemctl daemon-reload >/dev/null 2>&1 && systemctl restart "$LABEL.service" >/dev/null 2>&1
        else
            systemctl disable --now "$LABEL.service" >/dev/null 2>&1
            systemctl daemon-reload >/dev/null 2>&1
        fi
    fi
    [ ${#PLACED[@]} -gt 0 ] || [ ${#CREATED_FOLDERS[@]} -gt 0 ] || return 0
    if [ ${#problems[@]} -eq 0 ]; then
        echo "the installation was undone"
    else
        local IFS=';'
        echo "undoing the installation failed: ${problems[*]}"
    fi
}

# make_folder DIR: creates DIR and its missing parents (mode 755),
# remembering which it created.
make_folder() {
    local dir=$1 missing=()
    while [ ! -e "$dir" ] && [ ! -L "$dir" ]; do
        missing+=("$dir")
        dir=$(dirname -- "$dir")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    step "creating ${missing[0]}" install -d -m 755 -- "${missing[0]}"
    CREATED_FOLDERS+=("${missing[@]}")
}

# place SOURCE TARGET MODE: puts a copy of SOURCE at TARGET in one rename
# (a running daemon keeps its old program), keeping a link to what was there.
place() {
    local source=$1 target=$2 mode=$3 new previous=""
    local dir name
    dir=$(dirname -- "$target")
    name=$(basename -- "$target")
    new=$(mktemp "$dir/.$name.new.XXXXXXXX") || fail "cannot create a file in $dir"
    if ! install -m "$mode" -- "$source" "$new"; then
        rm -f -- "$new"
        fail "copying $source to $dir failed"
    fi
    if [ -e "$target" ] || [ -L "$target" ]; then
        previous="$dir/.$name.previous"
        if ! ln -f -- "$target" "$previous"; then
            rm -f -- "$new"
            fail "keeping the earlier $target failed"
        fi
    fi
    if ! mv -f -T -- "$new" "$target"; then
        rm -f -- "$new" ${previous:+"$previous"}
        fail "installing $target failed"
    fi
    PLACED+=("$target")
    PREVIOUS+=("$previous")
}

# Before anything is installed: a data folder that cannot be made safe
# stops the installation with nothing to undo.
prepare_data_folder

make_folder "$(dirname -- "$PROGRAM")"
make_folder "$(dirname -- "$JOB")"
place "$SOURCE/SolvaneWakeHelper" "$PROGRAM" 755
[ "$SYSTEM" = Linux ] || { [ ! -e "$JOB" ] || REINSTALL=yes; }
place "$SOURCE/$LABEL.plist" "$JOB" 644

case $SYSTEM in
Linux)
    make_folder "$(dirname -- "$UNIT")"
    [ ! -e "$UNIT" ] || REINSTALL=yes
    place "$SOURCE/$LABEL.service" "$UNIT" 644
    step "reloading systemd" systemctl daemon-reload
    SERVICE_CHANGED=yes
    step "enabling the helper service" systemctl enable "$LABEL.service"
    # restart, not start: a reinstall must replace a running older daemon.
    step "starting the helper service" systemctl restart "$LABEL.service"
    ;;
Darwin)
    SERVICE_CHANGED=yes
    launchctl unload "$JOB" >/dev/null 2>&1 || true
    step "loading the helper job" launchctl load -w "$JOB"
    ;;
esac

for previous in "${PREVIOUS[@]}"; do
    [ -z "$previous" ] || rm -f -- "$previous"
done
echo "Installed SolvaneWakeHelper as $LABEL."
