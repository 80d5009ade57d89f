#!/usr/bin/env bash
# The vcdiff tool (under Wine) against Debian's xdelta3, both ways, on the fixture pairs: the
# tool decodes xdelta3's patches of every mode, and xdelta3 decodes the tool's.
#   vcdiff_interop.sh <vcdiff.exe> <fixture folder> <scripts/wine-run>
set -euo pipefail
tool=$1
fixtures=$2
wine=$3
cd "$fixtures"
# Relative names: Wine maps the current folder, not absolute Unix paths.
work=$(mktemp -d interop.XXXXXX)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() {  # description, command...
    local what=$1
    shift
    if "$@" >"$work/log" 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
        cat "$work/log"
    fi
}

while IFS=$'\t' read -r name kind; do
    [ "$kind" = decode ] || continue
    check "$name: the tool decodes xdelta3's patch" \
        bash -c "'$wine' '$tool' -d -s '$name.old' '$name.vcdiff' '$work/$name.dec' && cmp '$work/$name.dec' '$name.new'"
    check "$name: xdelta3 decodes the tool's patch" \
        bash -c "'$wine' '$tool' -e -s '$name.old' '$name.new' '$work/$name.ours' && \
                 xdelta3 -d -s '$name.old' '$work/$name.ours' '$work/$name.xd' && cmp '$work/$name.xd' '$name.new'"
done <cases.txt
check "no source: xdelta3 decodes the tool's patch" \
    bash -c "'$wine' '$tool' -e no-source.new '$work/alone.ours' && \
             xdelta3 -d '$work/alone.ours' '$work/alone.xd' && cmp '$work/alone.xd' no-source.new"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
