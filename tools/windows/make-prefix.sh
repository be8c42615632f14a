#!/bin/bash
# Runs inside the guest (guest.sh --make-prefix): creates a 32-bit Wine
# prefix in $WINEPREFIX and writes it, shrunk, as a gzip'd tar to ARCHIVE.
#
#   bash tools/windows/make-prefix.sh ARCHIVE
#
# Wine copies each of its ~700 builtin DLLs and programs into the prefix
# (close to 600 MB). Those copies are byte for byte Wine's own files, so each
# is replaced by a symbolic link to the file in Wine's folder; the guest
# sees the same Wine installation at the same path, so the links resolve, and
# the prefix shrinks to a few MB that restore in seconds.
set -euo pipefail

builtin_dir=/usr/lib/i386-linux-gnu/wine/i386-windows

say() { echo "make-prefix: $*" >&2; }

now() { date +%s; }

create_prefix() {
  local started
  started=$(now)
  # No Mono or Gecko: nothing run here needs .NET or HTML, and without them
  # wineboot does not ask to download them.
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i
  # The registry reaches the disk only when the server exits.
  wineserver -w
  say "wineboot took $(($(now) - started)) s"
}

prefix_size() { du -sh "$WINEPREFIX" | cut -f1; }

replace_builtin_copies() {
  local before replaced=0 file original
  before=$(prefix_size)
  while IFS= read -r -d '' file; do
    original=$builtin_dir/${file##*/}
    if [[ -f $original ]] && cmp -s "$file" "$original"; then
      ln -sf "$original" "$file"
      replaced=$((replaced + 1))
    fi
  done < <(find "$WINEPREFIX/drive_c" -type f -print0)
  ((replaced > 0)) || {
    say "found no copies of Wine's builtin files in the prefix; is $builtin_dir right?"
    exit 1
  }
  say "replaced $replaced copies of Wine's builtin files by links: $before -> $(prefix_size)"
}

write_archive() {
  local archive=$1
  tar --numeric-owner -czf "$archive" -C "$WINEPREFIX" .
  say "archive: $(du -h "$archive" | cut -f1)"
}

main() {
  (($# == 1)) || {
    echo "usage: bash tools/windows/make-prefix.sh ARCHIVE" >&2
    exit 2
  }
  [[ -n ${WINEPREFIX-} ]] || {
    say "WINEPREFIX is not set: run this through tools/windows/guest.sh --make-prefix"
    exit 2
  }
  [[ ! -e $WINEPREFIX ]] || {
    say "$WINEPREFIX exists already; this makes a new prefix"
    exit 2
  }
  create_prefix
  replace_builtin_copies
  write_archive "$1"
}

main "$@"
