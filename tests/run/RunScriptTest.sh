#!/usr/bin/env bash
# scripts/run with the sample library, the application replaced by a probe
# (VORN_APP): the probe finds the stand-in answering, the sample user signed
# in to a catalogue of the sample items in a profile of its own, and the
# software archive in the content folder; once the script has returned, the
# stand-in is gone.   RunScriptTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1 build_dir=$2 work=$3
mkdir -p "$work"
rm -rf "$work/profile" "$work/probe.out"

cat > "$work/probe" <<'PROBE'
#!/usr/bin/env python3
import json, os, sqlite3, sys, urllib.request
out = open(os.environ["PROBE_OUT"], "w")
api, token = os.environ["VORN_CONTENT_URL"], os.environ["VORN_TOKEN_URL"]
out.write("api %s\n" % api)
out.write("args %s\n" % " ".join(sys.argv[1:]))
out.write("profile %s %s\n" % (os.environ["XDG_CONFIG_HOME"], os.environ["XDG_DATA_HOME"]))
urllib.request.urlopen(api + "check_version.json", timeout=5).read()
out.write("service answers\n")
update = urllib.request.urlopen(os.environ["VORN_UPDATE_URL"], timeout=5).read().decode()
out.write("update offers the built version %s\n" % (open(os.environ["BUILT_VERSION"]).readline().strip() in update))
data = os.path.join(os.environ["XDG_DATA_HOME"], "VornPlayer")
db = sqlite3.connect(os.path.join(data, ".DownloadStatus", "content.db"))
out.write("account %s\n" % db.execute("SELECT login FROM Accounts").fetchone()[0])
out.write("items %s\n" % ",".join(sorted(r[0] for r in db.execute("SELECT Title FROM Items WHERE ProjectId != 0"))))
out.write("local %s\n" % ",".join(sorted(os.listdir(os.path.join(data, "Downloads")))))
PROBE
chmod +x "$work/probe"

BUILT_VERSION=$build_dir/App/resources/VERSION PROBE_OUT=$work/probe.out VORN_APP=$work/probe VORN_SAMPLE_DIR=$work VORN_BUILD_DIR=$build_dir \
  "$source_dir/scripts/run" -- --probe-argument >"$work/run.log" 2>&1 || { cat "$work/run.log"; exit 1; }

expect() {
  grep -qxF "$1" "$work/probe.out" || { echo "expected: $1"; cat "$work/probe.out" "$work/run.log"; exit 1; }
}
expect "args --probe-argument"
expect "profile $work/profile/config $work/profile/data"
expect "service answers"
expect "update offers the built version True"
expect "account reader@example.com"
expect "items A Printed Leaflet,A Short Book,A Small Guide,Menu Disc,Round Pattern,Test Pattern,Three Tones"
expect "local Hello Tool.zip"

api=$(sed -n 's/^api //p' "$work/probe.out")
if python3 -c "import sys, urllib.request; urllib.request.urlopen(sys.argv[1] + 'check_version.json', timeout=2)" "$api" 2>/dev/null; then
  echo "the stand-in still answers at $api after scripts/run returned"
  exit 1
fi
echo "scripts/run: sample library, sign-in, profile and stand-in shutdown as expected"
