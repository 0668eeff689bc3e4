#!/usr/bin/env bash
# Installs the Debian packages named as arguments with apt-get, through sudo when not root, and
# without questions: scripts/install-deps.sh and scripts/web.sh use it for what they miss.
set -euo pipefail
[ $# -gt 0 ] || exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# sudo drops the environment, so the settings go through env. Without a terminal debconf would
# try its dialog and readline front ends in turn and say so; its remaining note (apt-utils
# missing, so no preconfiguring) is a warning, and warnings are all these would print.
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get)

# Without an init system (a container, a chroot) invoke-rc.d leaves every service it is asked to
# start alone, as it should, and says so at each one: those two lines alone are left out (ending
# in a carriage return too, as apt passes on what dpkg writes to its terminal).
without_init_notes() {
  grep --line-buffered -v -E \
    -e $'^invoke-rc\\.d: could not determine current runlevel\r?$' \
    -e $'^invoke-rc\\.d: WARNING: No init system and policy-rc\\.d missing! Defaulting to block\\.\r?$' ||
    true
}

"${apt[@]}" update -q
# dpkg's maintainer scripts write to either stream: each is filtered and stays the stream it was.
{
  { "${apt[@]}" install -y -q --no-install-recommends "$@" 2>&1 1>&3 3>&- | without_init_notes >&2; } 3>&1 |
    without_init_notes
}
