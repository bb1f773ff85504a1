#!/usr/bin/env bash
# Renders a range of frames of `tqfill sequence` on a Slurm cluster as one
# array job: each task renders one chunk of the range, the script waits for
# them all and says how many frames were rendered and which chunks failed.
#
#   slurm-sequence.sh --frames A-B [--chunk N] [--tqfill PATH] [--logs DIR]
#                     [--max-running N] [--poll SECONDS] [--sbatch ARG]...
#                     -- SEQUENCE-OPTIONS...
#
# SEQUENCE-OPTIONS are those of `tqfill sequence` apart from --frames (the
# script gives each task its chunk). Relative paths in them are taken from
# the folder the script is run in, which every task works in too: it must be
# on a file system the nodes share. A chunk renders exactly the bytes that a
# single run of the whole range renders for its frames, so a failed chunk can
# be submitted again alone (or with --skip-existing, to render only what is
# missing).
#
# Exit status: 0 every chunk rendered; 1 some chunk failed (each is named with
# its frames, exit status and log); 2 a wrong argument or a failed submission.
set -uo pipefail

me=slurm-sequence
usage() {
    sed -n '2,/^set -uo/{/^set -uo/d;s/^# \{0,1\}//;p}' "$0"
}
die() {
    echo "$me: $*" >&2
    exit 2
}

# ---- One task of the array: render its chunk, leave its exit status behind.
if [ "${1:-}" = "--task" ]; then
    shift
    first=$1 last=$2 chunk=$3 tqfill=$4 logs=$5
    shift 5
    [ "${1:-}" = "--" ] && shift
    id=${SLURM_ARRAY_TASK_ID:?not run as a Slurm array task}
    from=$((first + id * chunk))
    to=$((from + chunk - 1))
    [ "$to" -gt "$last" ] && to=$last
    echo "$me: task $id renders frames $from-$to on $(hostname)"
    "$tqfill" sequence --frames "$from-$to" "$@"
    status=$?
    # Written whole, then named: a status file is there complete or not at all.
    echo "$status" >"$logs/chunk-$id.status.tmp" && mv -f "$logs/chunk-$id.status.tmp" "$logs/chunk-$id.status"
    exit "$status"
fi

# ---- Submitting.
range='' chunk=10 tqfill=$(command -v tqfill || true) logs='' maxRunning='' poll=5
sbatchArgs=()
while [ $# -gt 0 ]; do
    case $1 in
    --frames) range=${2:-}; shift 2 || die "--frames needs A-B" ;;
    --chunk) chunk=${2:-}; shift 2 || die "--chunk needs a number" ;;
    --tqfill) tqfill=${2:-}; shift 2 || die "--tqfill needs a path" ;;
    --logs) logs=${2:-}; shift 2 || die "--logs needs a folder" ;;
    --max-running) maxRunning=${2:-}; shift 2 || die "--max-running needs a number" ;;
    --poll) poll=${2:-}; shift 2 || die "--poll needs seconds" ;;
    --sbatch) sbatchArgs+=("${2:-}"); shift 2 || die "--sbatch needs an argument" ;;
    -h | --help) usage; exit 0 ;;
    --) shift; break ;;
    *) die "unknown option $1 (the options of tqfill sequence come after --)" ;;
    esac
done
sequenceArgs=("$@")

[[ $range =~ ^([0-9]+)-([0-9]+)$ ]] || die "give --frames A-B, such as --frames 1051-1100"
first=$((10#${BASH_REMATCH[1]}))
last=$((10#${BASH_REMATCH[2]}))
[ "$first" -le "$last" ] || die "wrong frames $range: the first frame after the last"
[[ $chunk =~ ^[1-9][0-9]*$ ]] || die "wrong --chunk $chunk: expected frames per task, 1 or more"
[ -z "$maxRunning" ] || [[ $maxRunning =~ ^[1-9][0-9]*$ ]] || die "wrong --max-running $maxRunning"
[[ $poll =~ ^[1-9][0-9]*$ ]] || die "wrong --poll $poll: expected whole seconds"
for arg in "${sequenceArgs[@]}"; do
    case $arg in
    --frames | --frames=*) die "give the range with the script's --frames, not after --" ;;
    esac
done
[ ${#sequenceArgs[@]} -gt 0 ] || die "no options for tqfill sequence after -- (at least -o PATTERN)"
[ -n "$tqfill" ] || die "no tqfill on PATH: give --tqfill PATH"
[ -x "$tqfill" ] || die "$tqfill is not a program"
tqfill=$(cd "$(dirname "$tqfill")" && pwd)/$(basename "$tqfill")
for tool in sbatch squeue scancel; do
    command -v "$tool" >/dev/null || die "$tool not found: is Slurm installed here?"
done
if [ -z "$logs" ]; then
    logs=$(mktemp -d "$PWD/slurm-sequence.XXXXXX") || die "cannot make a folder for the logs in $PWD"
else
    mkdir -p "$logs" || die "cannot make the folder $logs"
fi
logs=$(cd "$logs" && pwd)
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

tasks=$(((last - first) / chunk + 1))
array="0-$((tasks - 1))${maxRunning:+%$maxRunning}"
rm -f "$logs"/chunk-*.status

# Submitted without --wait, so that an interrupt here can cancel the job.
job=$(sbatch --parsable --array="$array" --job-name=tqfill-sequence --output="$logs/chunk-%a.log" \
    "${sbatchArgs[@]}" "$self" --task "$first" "$last" "$chunk" "$tqfill" "$logs" -- "${sequenceArgs[@]}") ||
    die "sbatch could not submit the job"
job=${job%%;*}
echo "$me: job $job renders frames $first-$last in $tasks chunks of up to $chunk (logs in $logs)"
trap 'scancel "$job"; echo "$me: interrupted; job $job cancelled" >&2; exit 130' INT TERM

misses=0
while :; do
    if queued=$(squeue -h -j "$job" -o %i 2>&1); then
        [ -z "$queued" ] && break
        misses=0
    else
        # A job that ended a while ago is one the controller no longer knows.
        case $queued in *"Invalid job id"*) break ;; esac
        misses=$((misses + 1))
        if [ "$misses" -ge 10 ]; then
            echo "$me: cannot ask Slurm about job $job ($queued); counting what has finished" >&2
            break
        fi
    fi
    sleep "$poll"
done
trap - INT TERM

rendered=0
failed=()
for ((id = 0; id < tasks; ++id)); do
    from=$((first + id * chunk))
    to=$((from + chunk - 1))
    [ "$to" -gt "$last" ] && to=$last
    status=$(cat "$logs/chunk-$id.status" 2>/dev/null)
    if [ "$status" = 0 ]; then
        rendered=$((rendered + to - from + 1))
    else
        failed+=("chunk $id (frames $from-$to): ${status:+exit $status}${status:-did not finish}, see $logs/chunk-$id.log")
    fi
done
echo "$me: $rendered of $((last - first + 1)) frames rendered"
if [ ${#failed[@]} -gt 0 ]; then
    echo "$me: ${#failed[@]} of $tasks chunks failed:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 1
fi
exit 0
