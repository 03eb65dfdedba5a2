#!/usr/bin/env bash
# scripts/run with the sample library, the application replaced by a probe
# (VORN_APP): the probe finds the stand-in answering, the sample user signed
# in to a catalogue of the sample items in a profile of its own (its folders
# the owner's alone), and the software archive in the content folder; once
# the script has returned, the stand-in is gone. A second run, after the
# content folder was moved and with the last run's stand-in log left behind,
# talks to its own stand-in and leaves the default content folder alone.
# With another program holding the catalogue, the run says so at once,
# naming the catalogue, and ends without starting the application.
#   RunScriptTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1 build_dir=$2 work=$3
mkdir -p "$work"
rm -rf "$work/profile" "$work/moved" "$work/probe.out" "$work/service.log"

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
def listing(folder):
    return ",".join(sorted(os.listdir(folder))) if os.path.isdir(folder) else "(none)"
out.write("local %s\n" % listing(os.path.join(data, "Downloads")))
out.write("moved %s\n" % listing(os.environ["MOVED_DIR"]))
profile = os.path.dirname(os.environ["XDG_DATA_HOME"])
modes = [profile, os.environ["XDG_CONFIG_HOME"], os.environ["XDG_DATA_HOME"], data,
         os.path.join(data, ".DownloadStatus")]
out.write("modes %s\n" % " ".join(oct(os.stat(m).st_mode & 0o777) if os.path.exists(m) else "missing" for m in modes))
PROBE
chmod +x "$work/probe"

# scripts/run with the probe for the application, within the deadline
# (seconds); its status.
run_status() {
  rm -f "$work/probe.out"
  local status=0
  BUILT_VERSION=$build_dir/App/resources/VERSION PROBE_OUT=$work/probe.out MOVED_DIR=$work/moved VORN_APP=$work/probe \
    VORN_SAMPLE_DIR=$work VORN_BUILD_DIR=$build_dir \
    timeout "$1" "$source_dir/scripts/run" -- --probe-argument >"$work/run.log" 2>&1 || status=$?
  return "$status"
}

run_script() {
  run_status 600 || { cat "$work/run.log"; exit 1; }
}

expect() {
  grep -qxF "$1" "$work/probe.out" || { echo "expected: $1"; cat "$work/probe.out" "$work/run.log"; exit 1; }
}

run_script
expect "args --probe-argument"
expect "profile $work/profile/config $work/profile/data"
expect "service answers"
expect "update offers the built version True"
expect "account reader@example.com"
expect "items A Printed Leaflet,A Short Book,A Small Guide,Menu Disc,Round Pattern,Test Pattern,Three Tones"
expect "local Hello Tool.zip"
expect "moved (none)"
expect "modes 0o700 0o700 0o700 0o700 0o700"

# The library moved to another folder, as the preferences move it, and the
# last run's stand-in log still names an address where nothing answers.
mkdir -p "$work/moved"
mv "$work/profile/data/VornPlayer/Downloads/"* "$work/moved/"
rmdir "$work/profile/data/VornPlayer/Downloads"
printf 'ContentPath=%s/\n' "$work/moved" >"$work/profile/config/VornPlayer.conf"
printf '  API: http://127.0.0.1:9/api2/\n  token: http://127.0.0.1:9/Token\n  user: x\n  password: x\n' \
  >"$work/service.log"
run_script
expect "service answers"
expect "account reader@example.com"
expect "local (none)"
expect "moved Hello Tool.zip"

api=$(sed -n 's/^api //p' "$work/probe.out")

if python3 -c "import sys, urllib.request; urllib.request.urlopen(sys.argv[1] + 'check_version.json', timeout=2)" "$api" 2>/dev/null; then
  echo "the stand-in still answers at $api after scripts/run returned"
  exit 1
fi

# Another program holds the catalogue: a transaction of its own, left open
# until its input ends.
catalogue=$work/profile/data/VornPlayer/.DownloadStatus/content.db
coproc holder {
  python3 -c '
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
print("held", flush=True)
sys.stdin.read()
' "$catalogue"
}
holder_pid=$holder_PID
trap 'kill "$holder_pid" 2>/dev/null || true' EXIT
read -r -t 60 -u "${holder[0]}" held || { echo "the catalogue's lock was not taken"; exit 1; }
status=0
run_status 60 || status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
  echo "scripts/run with the catalogue held elsewhere ended with status $status (124: still waiting after 60 s)"
  cat "$work/run.log"
  exit 1
fi
grep -qxF "vorn-sample-sign-in: another program holds the catalogue $catalogue; end that program and start again" \
  "$work/run.log" || { echo "expected the held catalogue named:"; cat "$work/run.log"; exit 1; }
[ ! -e "$work/probe.out" ] || { echo "the application started all the same"; exit 1; }
eval "exec ${holder[1]}>&-"
wait "$holder_pid"

echo "scripts/run: sample library, sign-in, profile, stand-in shutdown and held catalogue as expected"
