# The rows of bench/foreign/styles.sh, sourced with S set to the seed: name |
# foreign-encode arguments. One plain and one side-constrained row per
# encoding style, side constraints over vertex variables and over arcs.
# shellcheck disable=SC2034
ROWS=(
  "grid6-pairwise-ranks|-grid=6 -amo=pairwise"
  "grid6-sequential-positions|-grid=6 -amo=sequential -acyclic=positions"
  "grid6-mixed-onehot|-grid=6 -acyclic=onehot"
  "grid6-steps|-grid=6 -acyclic=steps"
  "grid6-binary-ranks|-grid=6 -amo=binary"
  "grid6-commander-positions|-grid=6 -amo=commander -acyclic=positions"
  "grid6-totalizer-onehot|-grid=6 -amo=totalizer -acyclic=onehot"
  "grid6-bimander-ranks|-grid=6 -amo=bimander"
  "grid6-bimander-onehot|-grid=6 -amo=bimander -acyclic=onehot"
  "grid6-sequential-onehot-exactly-one|-grid=6 -amo=sequential -acyclic=onehot -exactly-one"
  "grid6-totalizer-onehot-exactly-one|-grid=6 -amo=totalizer -acyclic=onehot -exactly-one"
  "grid6-walk|-grid=6 -walk"
  "grid6-walk-binary-maxlen14|-grid=6 -walk -amo=binary -maxlen=14"
  "allpairs-grid5-binary|-grid=5 -allpairs -amo=binary"
  "allpairs-grid5-totalizer|-grid=5 -allpairs -amo=totalizer -acyclic=positions"
  "allpairs-grid5-commander-onehot|-grid=5 -allpairs -amo=commander -acyclic=onehot"
  "allpairs-grid5-bimander-onehot|-grid=5 -allpairs -amo=bimander -acyclic=onehot"
  "allpairs-grid5-commander-exactly-one|-grid=5 -allpairs -amo=commander -exactly-one"
  "allpairs-grid5-totalizer-ranks|-grid=5 -allpairs -amo=totalizer"
  "allpairs-u20-40-binary-maxlen6-s$S|-random-n=20 -random-m=40 -undirected -seed=$S -allpairs -amo=binary -maxlen=6"
  "grid6-source-is-target|-grid=6 -source=15 -target=15"
  "u30-60-binary-source-is-target-s$S|-random-n=30 -random-m=60 -undirected -seed=$S -amo=binary -source=7 -target=7"
  "u30-60-p10-s$S|-random-n=30 -random-m=60 -undirected -seed=$S -forbid-pairs=10 -side-seed=$S"
  "u30-60-p10-arcs-s$S|-random-n=30 -random-m=60 -undirected -seed=$S -forbid-pairs=10 -over-arcs -side-seed=$S"
  "u30-60-k2of8-arcs-s$S|-random-n=30 -random-m=60 -undirected -seed=$S -atmost=2:8 -over-arcs -side-seed=$S"
  "u30-60-p10-arcs-walk-s$S|-random-n=30 -random-m=60 -undirected -seed=$S -forbid-pairs=10 -over-arcs -walk -side-seed=$S"
  "u30-60-p10-arcs-binary-s$S|-random-n=30 -random-m=60 -undirected -seed=$S -forbid-pairs=10 -over-arcs -amo=binary -side-seed=$S"
  "grid6-p3-arcs-commander|-grid=6 -forbid-pairs=3 -over-arcs -amo=commander -side-seed=$S"
)
