#!/usr/bin/env bash
# Builds the Debian packages from the build tree and checks what each one holds and needs: the
# program does not depend on Qt WebEngine, the web preview comes in a package of its own that
# the program recommends, and no package registers Umberleaf for every folder.
#   debpackages.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
main=$(ls "$out"/umberleaf_*.deb)
web=$(ls "$out"/umberleaf-webpreview_*.deb)
fail() { echo "FAIL: $*"; exit 1; }

dpkg-deb -c "$main" >"$out/main.list"
dpkg-deb -c "$web" >"$out/web.list"
depends=$(dpkg-deb -f "$main" Depends)
recommends=$(dpkg-deb -f "$main" Recommends)
[[ $depends != *webengine* ]] || fail "umberleaf depends on the web engine: $depends"
[[ $recommends == *umberleaf-webpreview* ]] || fail "umberleaf does not recommend its web preview: $recommends"
grep -q 'usr/bin/umberleaf$' "$out/main.list" || fail "no umberleaf in the main package"
grep -q 'usr/bin/umberleaf-cli$' "$out/main.list" || fail "no umberleaf-cli in the main package"
! grep -q 'libumberleaf-webpreview' "$out/main.list" || fail "the web preview is in the main package"

web_depends=$(dpkg-deb -f "$web" Depends)
[[ $web_depends == *"umberleaf (= "* ]] || fail "the web preview does not name its program: $web_depends"
[[ $web_depends == *libqt6webengine* ]] || fail "the web preview does not depend on the web engine: $web_depends"
grep -q 'usr/lib/.*umberleaf/libumberleaf-webpreview.so$' "$out/web.list" || fail "no module in umberleaf-webpreview"
grep -q 'usr/share/doc/umberleaf-webpreview/copyright$' "$out/web.list" || fail "no copyright in umberleaf-webpreview"

mkdir "$out/main"
dpkg-deb -x "$main" "$out/main"
entry=$out/main/usr/share/applications/org.umberleaf.Umberleaf.desktop
grep -q '^MimeType=text/markdown;$' "$entry" || fail "desktop entry: $(grep MimeType "$entry")"
[[ -f $out/main/usr/share/kio/servicemenus/org.umberleaf.Umberleaf.servicemenu.desktop ]] ||
    fail "no file-manager action for folders"
echo "1 passed, 0 failed"
