#!/usr/bin/env bash
# slurm_study.sh MARLIN STUDY: a study split over a one-node Slurm cluster
# started here. A 4-task job array runs `marlin --shard I/4 STUDY`, a merge
# job waits for it (afterok) and runs `marlin --merge`; the merged summary
# and permutations.dat must equal those of one marlin process. Every daemon
# it starts is stopped on the way out, whatever happens. Skipped (status
# 77, with a note) when the packages are missing or the test is not run as
# root, unless MARLIN_CI is set: there that is a failure.
set -u
marlin=$1
study=$2

skip() {
  echo "skipped: $*"
  [ -n "${MARLIN_CI:-}" ] && { echo "(a failure under MARLIN_CI)"; exit 1; }
  exit 77
}
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol scancel sinfo; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
    skip "$tool not installed (Debian's munge, slurmctld, slurmd, slurm-client)"
done
export PATH=$PATH:/usr/sbin
[ "$(id -u)" -eq 0 ] || skip "the one-node Slurm cluster is started as root"

started=$(date +%s)
work=$(mktemp -d /tmp/marlin_slurm_XXXXXX)
chmod 755 "$work"
mkdir -p "$work/munge" "$work/spool" "$work/state" "$work/log" "$work/split" "$work/whole"
chmod 755 "$work/munge"
munge_pid=""
ctld_pid=""
slurmd_pid=""

stop_all() {
  # Daemons first, by the pids started here; then the folder.
  [ -n "$ctld_pid" ] && SLURM_CONF=$work/slurm.conf scontrol shutdown >/dev/null 2>&1
  for pid in $slurmd_pid $ctld_pid; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  done
  if [ -n "$munge_pid" ]; then
    kill "$munge_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$munge_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$munge_pid" 2>/dev/null && kill -9 "$munge_pid" 2>/dev/null
  fi
  echo "daemons up and down in $(($(date +%s) - started)) s"
  rm -rf "$work"
}
trap stop_all EXIT

fail() {
  echo "FAILED: $*"
  for log in "$work"/log/*; do echo "--- $log"; tail -20 "$log"; done
  exit 1
}

# Munge: a key of its own, its socket in a folder of mode 755.
mungekey -c -k "$work/munge/munge.key" >/dev/null 2>&1 || fail "mungekey"
munged -F --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge/seed" >"$work/log/munged.out" 2>&1 &
munge_pid=$!

# Ports of this run's own, so that clusters of parallel runs do not meet.
base=$((20000 + $$ % 20000))
cat > "$work/slurm.conf" <<CONF
ClusterName=marlin
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$base
SlurmdPort=$((base + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0,kill_invalid_depend
MpiDefault=none
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=study Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
for _ in $(seq 50); do [ -S "$work/munge/socket" ] && break; sleep 0.1; done
[ -S "$work/munge/socket" ] || fail "munged did not start"
slurmctld -D -f "$SLURM_CONF" >/dev/null 2>&1 &
ctld_pid=$!
slurmd -D -f "$SLURM_CONF" -N localhost >/dev/null 2>&1 &
slurmd_pid=$!

idle=""
for _ in $(seq 100); do
  idle=$(sinfo -h -n localhost -o %t 2>/dev/null)
  [ "$idle" = "idle" ] && break
  sleep 0.2
done
[ "$idle" = "idle" ] || fail "the node is not idle (state: ${idle:-none})"

cp "$study" "$work/split/study"
cp "$study" "$work/whole/study"
cd "$work/split" || fail "no work folder"
array=$(sbatch --parsable --array=0-3 -o "$work/log/shard-%a.out" \
  --wrap "$marlin --shard \$SLURM_ARRAY_TASK_ID/4 study") || fail "sbatch of the array"
merge=$(sbatch --parsable --dependency=afterok:$array -o "$work/split/merged.out" \
  --wrap "$marlin --merge study.shard-0-of-4 study.shard-1-of-4 study.shard-2-of-4 study.shard-3-of-4") ||
  fail "sbatch of the merge"

# sbatch --wait polls coarsely and says 0 for a cancelled merge: wait here,
# bounded, then ask how the merge ended.
for _ in $(seq 200); do
  [ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ] && break
  # A failed shard leaves the merge waiting for good.
  if [ "$(squeue -h -j "$merge" -o %r 2>/dev/null)" = "DependencyNeverSatisfied" ]; then
    scancel "$merge"
    fail "a shard failed: $(cat "$work"/log/shard-*.out 2>/dev/null | head -5)"
  fi
  sleep 0.2
done
state=$(scontrol show job "$merge" | grep -o 'JobState=[A-Z_]*')
[ "$state" = "JobState=COMPLETED" ] || fail "merge job ended with $state"

(cd "$work/whole" && "$marlin" study >whole.out) || fail "the one-process run"
cmp -s "$work/whole/permutations.dat" "$work/split/permutations.dat" ||
  fail "permutations.dat differs from the one-process run's"
cmp -s "$work/whole/whole.out" "$work/split/merged.out" || {
  diff "$work/whole/whole.out" "$work/split/merged.out"
  fail "the merged summary differs from the one-process run's"
}
echo "merged result of 4 array tasks equals the one-process run"
grep '^Permutation test' "$work/split/merged.out"
