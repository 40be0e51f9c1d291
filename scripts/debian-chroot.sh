# shellcheck shell=bash
# Chroots of a Debian release for building and trying the packages
# (scripts/package, scripts/test-package), sourced by them after
# scripts/steps.sh. A release's base is made once with debootstrap from the
# machine's own apt sources and kept in the cache ($QUORVALENTI_CACHE, else
# /var/cache/quorvalenti), named after the release and a hash of what makes
# it; each use gets a fresh copy of it (an overlay where the kernel lets us
# mount one), thrown away afterwards. Run as root.

cache=${QUORVALENTI_CACHE:-/var/cache/quorvalenti}

# apt_entries: "URI SUITE..." for every enabled deb entry of the machine's
# apt sources, in both the one-line and the deb822 format.
apt_entries() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk '{ sub(/#.*/, "") } $1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($(i++) !~ /\]$/); print $i, $(i + 1) }'
    # A file's last stanza ends with the file.
    awk 'function flush() {
             if (types ~ /(^| )deb( |$)/ && tolower(enabled) !~ /no/) print uris, suites
             types = uris = suites = enabled = ""
           }
           FNR == 1 { flush() }
           /^[ \t]*#/ { next }
           /^[ \t]*$/ { flush(); next }
           /^Types:/ { types = $0; sub(/^Types: */, "", types) }
           /^URIs:/ { uris = $2 }
           /^Suites:/ { suites = $0; sub(/^Suites: */, "", suites) }
           /^Enabled:/ { enabled = $2 }
           END { flush() }' /etc/apt/sources.list.d/*.sources 2>/dev/null
  } | awk 'NF >= 2'
}

# archive_uri SUFFIX: the URI of the machine's entry for its own release with
# that suite suffix ("" for the release itself, "-security"); the same
# archive serves every release.
archive_uri() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt_entries | awk -v suite="$codename$1" '{ for (i = 2; i <= NF; ++i) if ($i == suite) { print $1; exit } }'
}

# The packages a chroot is made with: those of the named lists under
# scripts/packages.
chroot_packages() {
  local purpose
  for purpose in "$@"; do sed 's/#.*//' "scripts/packages/$purpose.txt"; done | xargs
}

# chroot_base RELEASE PURPOSE...: the directory of the cached base of
# RELEASE with the packages of those lists ("minbase" for none). Its name
# holds a hash of the packages, so a change to the lists makes another one.
chroot_base() {
  local release=$1 key
  shift
  key=$(chroot_packages "$@" | sha256sum | cut -c1-12)
  local IFS=-
  echo "$cache/chroots/$release-${*:-minbase}-$key"
}

# make_chroot_base RELEASE PURPOSE...: makes that base unless it is there,
# removing the release's older bases of the same lists. One with packages
# starts as a copy of the release's minimal base, made first if missing.
make_chroot_base() {
  local release=$1 dir mirror security
  dir=$(chroot_base "$@")
  [ -f "$dir/.made" ] && return
  shift
  rm -rf "${dir%-*}-"????????????
  if [ $# -gt 0 ]; then
    make_chroot_base "$release" || return
    mkdir -p "$dir" && cp -a "$(chroot_base "$release")/." "$dir" && rm "$dir/.made" || return
    in_root "$dir" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends $(chroot_packages "$@") && apt-get clean" || return
    touch "$dir/.made"
    return
  fi
  mirror=$(archive_uri "")
  security=$(archive_uri -security)
  [ -n "$mirror" ] || { echo "no Debian entry for this machine's release in /etc/apt" >&2; return 1; }
  mkdir -p "$dir"
  debootstrap --variant=minbase "$release" "$dir" "$mirror" || return
  {
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$release" "$release"
    [ -z "$security" ] || printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$release"
  } >"$dir/etc/apt/sources.list.d/debian.sources"
  rm -f "$dir/etc/apt/sources.list"
  # A cache to be copied, made again when lost: dpkg need not wait for the
  # disk after every file.
  echo force-unsafe-io >"$dir/etc/dpkg/dpkg.cfg.d/quorvalenti-unsafe-io"
  in_root "$dir" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -q && apt-get clean" || return
  touch "$dir/.made"
}

# in_root DIR COMMAND...: runs the command in the chroot DIR with /proc,
# /dev and /dev/pts mounted for it (and unmounted after).
in_root() {
  local dir=$1 status=0
  shift
  mount -t proc proc "$dir/proc"
  mount --bind /dev "$dir/dev"
  mount --bind /dev/pts "$dir/dev/pts"
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  env -i HOME=/root TERM="${TERM:-xterm}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
    LANG=C.UTF-8 chroot "$dir" "$@" || status=$?
  umount "$dir/dev/pts" "$dir/dev" "$dir/proc"
  return "$status"
}

# fresh_root BASE DIR: DIR becomes a copy of the base that can be changed
# and thrown away with drop_root DIR.
fresh_root() {
  mkdir -p "$2.upper" "$2.work" "$2"
  mount -t overlay overlay -o "lowerdir=$1,upperdir=$2.upper,workdir=$2.work" "$2" 2>/dev/null ||
    cp -a "$1/." "$2"
}
drop_root() {
  local mounted
  # Whatever a failed step left mounted inside it goes first; nothing is
  # removed while anything is still mounted there (the source tree is).
  for mounted in $(awk -v dir="$1/" 'index($2, dir) == 1 { print $2 }' /proc/mounts | sort -r); do
    umount "$mounted"
  done
  if mountpoint -q "$1"; then umount "$1"; fi
  if grep -q " $1[/ ]" /proc/mounts; then
    echo "$1 still has something mounted: not removed" >&2
    return 1
  fi
  rm -rf "$1" "$1.upper" "$1.work"
}
