#!/usr/bin/env bash
# Shows every plug-in of the build at work in our own host, modhost (native
# build): each one's description, then its script run step by step (for the
# converters: "Mode" ON turns "Out" on, "Invert" flips it, and a change of
# "Out" is carried back to "Mode"). The plug-ins are the build's registry,
# shipped ones first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
modhost=$build/bin/modhost
registry=$build/plugin-registry.txt
if [[ ! -f $registry ]]; then
  echo "demo: $registry is missing: build the native preset first (bash tools/build.sh)" >&2
  exit 2
fi

show() {
  echo "\$ modhost $*"
  "$modhost" "$@"
  echo
}

demo() {
  local name=$1 script=$2
  show describe "$build/plugins/$name.so"
  if [[ $script != - ]]; then
    show run "$build/plugins/$name.so" --script "${script#"$PWD/"}"
  fi
}

for kind in shipped unshipped; do
  while read -r name shipped script _expected; do
    if [[ $shipped == "$kind" ]]; then
      demo "$name" "$script"
    fi
  done <"$registry"
done
