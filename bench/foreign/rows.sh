# The rows of the foreign-encoding benchmarks (run.sh, learning.sh), sourced
# with S set to the seed: name | foreign-encode arguments (graph, mode, style,
# side constraints).
# shellcheck disable=SC2034
ROWS=(
  # Plain encodings.
  "grid6|-grid=6"
  "grid6-onehot-seqamo|-grid=6 -acyclic=onehot -amo=sequential"
  "grid6-steps|-grid=6 -acyclic=steps"
  "grid7|-grid=7"
  "grid7-positions|-grid=7 -acyclic=positions"
  "grid8|-grid=8"
  "grid7-maxlen30|-grid=7 -maxlen=30 -acyclic=positions"
  "grid7-maxlen30-ranks|-grid=7 -maxlen=30"
  "complete12|-complete=12"
  "allpairs-grid6-ranks|-grid=6 -allpairs"
  # Side constraints on vertex variables.
  "u40-80-p20-s$S|-random-n=40 -random-m=80 -undirected -seed=$S -forbid-pairs=20 -side-seed=$S"
  "u40-80-p20-s$((S + 1))|-random-n=40 -random-m=80 -undirected -seed=$((S + 1)) -forbid-pairs=20 -side-seed=$S"
  # (On seed 1 of this size the DFS with the cut alone takes over a minute;
  # seed 2 has 11.5 million paths and takes it seconds.)
  "u48-96-p10-s$((S + 1))|-random-n=48 -random-m=96 -undirected -seed=$((S + 1)) -forbid-pairs=10 -side-seed=$S"
  "u32-64-t12-s$S|-random-n=32 -random-m=64 -undirected -seed=$S -forbid-triples=12 -side-seed=$S"
  "u36-72-k4of12-s$S|-random-n=36 -random-m=72 -undirected -seed=$S -atmost=4:12 -side-seed=$S"
  "u40-80-p10-t5-maxlen20-s$S|-random-n=40 -random-m=80 -undirected -seed=$S -forbid-pairs=10 -forbid-triples=5 -maxlen=20 -acyclic=positions -side-seed=$S"
  "d34-170-p16-s$S|-random-n=34 -random-m=170 -seed=$S -forbid-pairs=16 -side-seed=$S"
  "d30-150-p12-s$S|-random-n=30 -random-m=150 -seed=$S -forbid-pairs=12 -side-seed=$S"
  "d36-144-t10-k3of10-s$S|-random-n=36 -random-m=144 -seed=$S -forbid-triples=10 -atmost=3:10 -side-seed=$S"
  "d40-180-p12-maxlen12-s$S|-random-n=40 -random-m=180 -seed=$S -forbid-pairs=12 -maxlen=12 -side-seed=$S"
  "grid6-p3-t3|-grid=6 -forbid-pairs=3 -forbid-triples=3 -side-seed=$S"
  "grid7-p3-s$S|-grid=7 -forbid-pairs=3 -side-seed=$S"
  "grid7-k5of12-maxlen30|-grid=7 -atmost=5:12 -maxlen=30 -acyclic=positions -side-seed=$S"
)
