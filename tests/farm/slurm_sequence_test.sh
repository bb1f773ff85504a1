#!/usr/bin/env bash
# End to end on a private one-node Slurm: munged, slurmctld and slurmd run
# as the current user with their own key, sockets, configuration and state in
# a temporary folder, on this machine only. A keyframed 24-frame sequence is
# rendered as a 4-task array job through scripts/farm/slurm-sequence.sh and
# every frame is compared byte for byte with a single local run.
#
#   slurm_sequence_test.sh TQFILL SUBMIT-SCRIPT
#
# Exit status: 0 passed, 1 failed, 77 skipped (no Slurm or munge here). Every
# daemon it starts is stopped by its process id on every way out.
set -uo pipefail

tqfill=${1:?usage: slurm_sequence_test.sh TQFILL SUBMIT-SCRIPT}
submit=${2:?usage: slurm_sequence_test.sh TQFILL SUBMIT-SCRIPT}
tqfill=$(realpath "$tqfill") && submit=$(realpath "$submit") || exit 1

missing=()
for tool in munged slurmctld slurmd sbatch squeue scancel sinfo; do
    command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP: Slurm is not installed here (missing ${missing[*]}; scripts/setup.sh --tests installs slurm-wlm and munge)"
    exit 77
fi
export PATH=$PATH:/usr/sbin

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

dir=$(mktemp -d /tmp/tq-slurm.XXXXXX) || exit 1
chmod 700 "$dir"
pids=() # daemons running, stopped last started first
started=() # every daemon started, to check that none is left
showLogs=0

stopDaemons() {
    # Jobs first, so that no step outlives its daemon.
    if [ -f "$dir/slurm.conf" ] && [ ${#pids[@]} -ge 2 ]; then
        SLURM_CONF=$dir/slurm.conf timeout 10 scancel --user "$(id -un)" >/dev/null 2>&1
        for _ in $(seq 50); do
            [ -z "$(SLURM_CONF=$dir/slurm.conf timeout 5 squeue -h -o %i 2>/dev/null)" ] && break
            sleep 0.2
        done
    fi
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        pid=${pids[i]}
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "daemon $pid did not stop on SIGTERM; killing it"
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    done
    pids=()
}

# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
    local status=$?
    stopDaemons
    if [ "$showLogs" = 1 ]; then
        for log in "$dir"/log/*.log "$dir"/logs/*.log; do
            [ -f "$log" ] && { echo "---- $log"; tail -n 40 "$log"; }
        done
    fi
    rm -rf "$dir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A port nothing listens on now.
freePort() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
    done
    return 1
}

# Waits up to $1 seconds for the command after it to succeed.
waitFor() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 5))); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" "$dir/farm" "$dir/local" "$dir/logs"
chmod 700 "$dir/munge"
head -c 1024 /dev/urandom >"$dir/munge/key"
chmod 600 "$dir/munge/key"

munged --foreground --force --key-file="$dir/munge/key" --socket="$dir/munge/socket" \
    --pid-file="$dir/munge/pid" --seed-file="$dir/munge/seed" --log-file="$dir/log/munged.log" \
    >>"$dir/log/munged.log" 2>&1 &
pids+=($!)
started+=($!)
if ! waitFor 10 test -S "$dir/munge/socket"; then
    showLogs=1
    echo "FAIL: munged did not start"
    exit 1
fi

host=$(hostname -s)
if ! ctldPort=$(freePort) || ! slurmdPort=$(freePort); then
    echo "FAIL: no free port"
    exit 1
fi
user=$(id -un)
cat >"$dir/slurm.conf" <<CONF
ClusterName=tqtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctldPort
SlurmdPort=$slurmdPort
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
NodeName=tqnode NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=tq Nodes=tqnode Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$dir/slurm.conf

slurmctld -D -i -f "$SLURM_CONF" >>"$dir/log/slurmctld.out" 2>&1 &
pids+=($!)
started+=($!)
slurmd -D -f "$SLURM_CONF" -N tqnode >>"$dir/log/slurmd.out" 2>&1 &
pids+=($!)
started+=($!)
# shellcheck disable=SC2317 # called through waitFor
nodeIdle() { [ "$(sinfo -h -n tqnode -o %t 2>/dev/null)" = idle ]; }
if ! waitFor 30 nodeIdle; then
    showLogs=1
    echo "FAIL: the private Slurm did not come up (sinfo: $(sinfo 2>&1 | tr '\n' ' '))"
    exit 1
fi

# The sequence: a radial gradient whose radius, centre colour and opacity are
# keyed, so that every frame differs from the next.
args=(--size 96x64 --fps 24 -s "Fill Type=Radial Gradient" -s "Color Stop Amount=3"
    -k "Radial Radius@0=5" -k "Radial Radius@0.95=70"
    -k "Color 1@0=#FF0000FF" -k "Color 1@0.5=#FFFFFF00" -k "Opacity 3@0.2=100" -k "Opacity 3@0.9=20")

cd "$dir" || exit 1
if ! farmOut=$(timeout 240 bash "$submit" --frames 0-23 --chunk 6 --poll 1 --tqfill "$tqfill" --logs "$dir/logs" \
    -- "${args[@]}" -o "$dir/farm/f_####.png" 2>&1); then
    showLogs=1
    fail "the farm run failed: $farmOut"
fi
echo "$farmOut"
case $farmOut in
*"job "*" renders frames 0-23 in 4 chunks of up to 6"*) ;;
*) fail "the submission did not say it made 4 chunks" ;;
esac
case $farmOut in
*"24 of 24 frames rendered"*) ;;
*) fail "the farm did not report 24 of 24 frames" ;;
esac
if ! localOut=$("$tqfill" sequence --frames 24 "${args[@]}" -o "$dir/local/f_%04d.png" 2>&1); then
    fail "the local run failed: $localOut"
fi

same=0
for n in $(seq -f %04g 0 23); do
    if [ ! -f "$dir/farm/f_$n.png" ]; then
        fail "the farm did not write frame $n"
    elif [ ! -f "$dir/local/f_$n.png" ]; then
        fail "the local run did not write frame $n"
    elif ! cmp -s "$dir/farm/f_$n.png" "$dir/local/f_$n.png"; then
        fail "frame $n differs between the farm and the local run"
    else
        same=$((same + 1))
    fi
done
# Keys that did not reach the frames would make every frame the same.
cmp -s "$dir/local/f_0000.png" "$dir/local/f_0023.png" && fail "frames 0 and 23 are the same picture"
extra=$(find "$dir/farm" -type f ! -name 'f_00[0-2][0-9].png' | head -n 3)
[ -z "$extra" ] || fail "files beside the frames: $extra"

stopDaemons
for pid in "${started[@]}"; do
    kill -0 "$pid" 2>/dev/null && fail "daemon $pid is still running"
done

if [ "$failures" -gt 0 ]; then
    showLogs=1
    echo "$failures failures ($same of 24 frames the same)"
    exit 1
fi
echo "PASS: 24 frames from 4 array tasks equal the local run byte for byte"
exit 0
