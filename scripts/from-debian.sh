# shellcheck shell=bash
# What the builds made from Debian's source packages share (scripts/web,
# scripts/windows), sourced by them after scripts/steps.sh: the source
# packages themselves, the native build's generated files, and the licence
# texts of every library a release has compiled in.

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Writes deb-src entries for this machine's own Debian entries: the URIs,
# suites and components of every "deb" entry of its release, with their
# options, from /etc/apt/sources.list and sources.list.d in the one-line
# format (into quorvalenti-deb-src.list) and deb822 (.sources). Entries of
# other suites (another vendor's) are left out: their archives may hold no
# sources.
add_deb_src_entries() {
  local codename lines stanzas
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  lines=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk -v codename="$codename" '
      function ours(suite) { return suite == codename || index(suite, codename "-") == 1 }
      { sub(/#.*/, "") }
      $1 == "deb" {
        line = "deb-src"; i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) line = line " " $(i++); line = line " " $(i++) }
        if (!ours($(i + 1))) next
        for (; i <= NF; ++i) line = line " " $i
        print line
      }')
  stanzas=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v codename="$codename" '
      function ours(suite) { return suite == codename || index(suite, codename "-") == 1 }
      function flush(   i, n, kept, suites) {
        n = split(fields["Suites"], suites, " ")
        kept = ""
        for (i = 1; i <= n; ++i) if (ours(suites[i])) kept = kept " " suites[i]
        if (fields["Types"] ~ /(^| )deb( |$)/ && tolower(fields["Enabled"]) !~ /no/ && kept != "") {
          printf "Types: deb-src\nSuites:%s\n", kept
          for (i = 1; i <= count; ++i)
            if (order[i] !~ /^(Types|Suites|Enabled|Architectures)$/) printf "%s:%s\n", order[i], fields[order[i]]
          print ""
        }
        delete fields
        count = 0
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[^ \t]/ { key = substr($0, 1, index($0, ":") - 1); order[++count] = key
                  fields[key] = substr($0, index($0, ":") + 1); next }
      { fields[key] = fields[key] "\n" $0 }
      END { flush() }')
  [ -z "$lines" ] || printf '%s\n' "$lines" | "${sudo[@]}" tee /etc/apt/sources.list.d/quorvalenti-deb-src.list || return
  [ -z "$stanzas" ] || printf '%s\n' "$stanzas" | "${sudo[@]}" tee /etc/apt/sources.list.d/quorvalenti-deb-src.sources
}

# fetch_debian_sources DIR PACKAGE...: unpacks each package's Debian source
# into DIR (emptied first) with apt-get source, adding deb-src entries from
# the machine's own when apt has none for the first package.
fetch_debian_sources() {
  local dir=$1
  shift
  if ! apt-cache showsrc "$1" 2>/dev/null | grep -q "^Package: $1\$"; then
    add_deb_src_entries && "${sudo[@]}" apt-get update -q || return
  fi
  rm -rf "$dir" &&
    mkdir -p "$dir" &&
    (cd "$dir" && apt-get source -q "$@")
}

# generate NATIVE_BUILD [TARGET...]: the pictures, the song and the mesh (and
# any other TARGET) made by a native build of the show, configured first
# when NATIVE_BUILD has no build yet.
generate() {
  local native=$1
  shift
  [ -f "$native/CMakeCache.txt" ] ||
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DQUORVALENTI_TESTS=OFF -DQUORVALENTI_BENCH=OFF \
      -DQUORVALENTI_DESKTOP_FILES=OFF || return
  cmake --build "$native" -j"${jobs:-$(nproc)}" --target image song mesh "$@"
}

# gather_licences OUT SOURCE... : writes to OUT the notices of what a release
# has compiled in besides our own code. Each SOURCE is an unpacked Debian
# source package (a folder with debian/copyright), whose debian/copyright
# and upstream licence files at its top are copied whole; or the copyright
# file of an installed Debian package (/usr/share/doc/NAME/copyright), for
# the compiler's own runtime, which comes in binary packages only.
gather_licences() {
  local out=$1 source name version file
  shift
  {
    printf 'Libraries compiled into Quorvalenti, and their licences\n'
    printf '=======================================================\n\n'
    printf 'Everything else, the program, its song, mesh and pictures, is our own\n'
    printf '(MIT, see LICENSE.txt). The texts below are copied whole from the Debian\n'
    printf 'packages the libraries were built from.\n'
    for source in "$@"; do
      source=${source%/}
      if [ -d "$source" ]; then
        name=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Source) &&
          version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version) || return
        printf '\n\n%s\n%s %s, from Debian'"'"'s source package\n%s\n' "$(printf '=%.0s' {1..78})" \
          "$name" "$version" "$(printf '=%.0s' {1..78})"
        for file in "$source/debian/copyright" $(find "$source" -maxdepth 1 -type f \
          \( -iname 'licen[cs]e*' -o -iname 'copying*' \) | LC_ALL=C sort); do
          printf '\n----- %s -----\n\n' "${file#"$source"/}"
          cat "$file"
        done
      else
        name=$(basename "$(dirname "$source")")
        version=$(dpkg-query -W -f '${Version}' "$name") || return
        printf '\n\n%s\n%s %s, the compiler'"'"'s runtime, from Debian'"'"'s package\n%s\n' \
          "$(printf '=%.0s' {1..78})" "$name" "$version" "$(printf '=%.0s' {1..78})"
        printf '\n----- debian/copyright -----\n\n'
        cat "$source"
      fi
    done
  } >"$out"
}
