#!/usr/bin/env bash
# Runs one set of marlin inputs with two builds and compares everything they
# print and write, the time table aside. A speed change must leave every
# iteration count, value and file bit for bit as it was.
#
# usage: [THREADS=N] check_identical.sh BUILD_DIR REF_BUILD_DIR
# THREADS=N runs the build under test (only) with MARLIN_THREADS=N, so that
# N threads are compared against the reference's one.
# Exit status 0 when every case is identical, 1 otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../../data" && pwd)
ours=$(cd "${1:?build dir}" && pwd)/marlin
ref=$(cd "${2:?reference build dir}" && pwd)/marlin
work=$(mktemp -d)
# KEEP=1 leaves the cases and outputs in place for inspection.
if [ -z "${KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; else echo "work dir $work"; fi

# The examples of a shipped file, from its "@examples" line on.
examples_of() { sed -n '/^@examples/,$p' "$data/$1"; }

# Dense rows without the target, as a set to predict.
unlabelled_of() {
  local dim
  dim=$(awk '$1 == "dimension" { print $2; exit }' "$data/$1")
  printf '@examples\nformat x\ndimension %s\n' "$dim"
  sed -n '/^@examples/,$p' "$data/$1" | awk 'NF > 2 && $1 !~ /^[a-z@#]/ { $1 = ""; sub(/^ /, ""); print }'
}

# make_case NAME DATA "PARAMETER LINES" "KERNEL LINES" [test|predict|none]
make_case() {
  local name=$1 set=$2 params=$3 kern=$4 extra=${5:-test}
  local d="$work/cases/$name"
  mkdir -p "$d"
  {
    printf '@parameters\n%b\n@kernel\n%b\n' "$params" "$kern"
    examples_of "$set.train"
  } >"$d/train.mar"
  case $extra in
    test) examples_of "$set.test" >"$d/test.mar" ;;
    predict) unlabelled_of "$set.test" >"$d/test.mar" ;;
  esac
}

radial_bc='type radial\ngamma 0.03'
radial_bo='type radial\ngamma 0.1'
dot='type dot'
poly='type polynomial\ndegree 3'
poly2='type polynomial\ndegree 2'

for C in 0.1 1 10; do
  make_case "bc_radial_C$C" breast_cancer "pattern\nC $C" "$radial_bc"
  make_case "bc_dot_C$C" breast_cancer "pattern\nC $C" "$dot"
  make_case "bo_radial_C$C" boston "regression\nC $C\nepsilon 0.5" "$radial_bo"
  make_case "bo_dot_C$C" boston "regression\nC $C\nepsilon 0.5" "$dot"
done
make_case bc_poly_C1 breast_cancer "pattern\nC 1" "$poly"
make_case bo_poly_C1 boston "regression\nC 1\nepsilon 0.5" "$poly2"
make_case bc_radial_cv10 breast_cancer "pattern\nC 1\ncross_validation 10" "$radial_bc" none
make_case bc_dot_cv10 breast_cancer "pattern\nC 1\ncross_validation 10" "$dot" none
make_case bo_radial_cv10 boston "regression\nC 10\nepsilon 0.5\ncross_validation 10" "$radial_bo" none
make_case bc_radial_cache0 breast_cancer "pattern\nC 10\nkernel_cache 0\nworking_set_size 4" "$radial_bc"
make_case bo_radial_cache0 boston "regression\nC 10\nepsilon 0.5\nkernel_cache 0" "$radial_bo"
# Budgets that cache the whole matrix but leave the value memo short of
# room, so that the kept rows and saved columns are used as well.
make_case bc_radial_cache2 breast_cancer "pattern\nC 10\nkernel_cache 2" "$radial_bc"
make_case bo_radial_cache1 boston "regression\nC 10\nepsilon 0.5\nkernel_cache 1" "$radial_bo"
make_case bc_radial_cv10_cache1 breast_cancer "pattern\nC 1\ncross_validation 10\nkernel_cache 1" "$radial_bc" none
make_case bc_radial_verbose breast_cancer "pattern\nC 1\nverbosity 5" "$radial_bc"
make_case bo_radial_verbose boston "regression\nC 1\nepsilon 0.5\nverbosity 5" "$radial_bo"
make_case bc_radial_loo breast_cancer "pattern\nC 1\nloo_estim" "$radial_bc"
make_case bc_radial_predict breast_cancer "pattern\nC 1" "$radial_bc" predict
make_case bc_nu breast_cancer "pattern\nnu 0.3" "$radial_bc"
make_case bo_nu boston "regression\nnu 0.3" "$radial_bo"
make_case bc_distribution breast_cancer "distribution\nnu 0.2" "$radial_bc" none
make_case bc_search_C breast_cancer "pattern\nsearch_C m\nCmin 0.1\nCmax 10\nCdelta 2" "$radial_bc" none
make_case bo_search_C boston "regression\nepsilon 0.5\nsearch_C a\nCmin 1\nCmax 5\nCdelta 2" "$radial_bo" none
make_case bc_search_C_cv breast_cancer "pattern\nsearch_C m\nCmin 0.5\nCmax 4\nCdelta 2\ncross_validation 5" "$radial_bc" none
# Every other kernel type, the composite ones included: each takes its own
# road through the row cache, the kept values and the predictions.
make_case bc_lin_dot breast_cancer "pattern\nC 1" 'type lin_dot\na 0.5\nb 1'
make_case bc_lin_dot_cache0 breast_cancer "pattern\nC 1\nkernel_cache 0" 'type lin_dot\na 0.5\nb 1'
make_case bc_neural breast_cancer "pattern\nC 0.1" 'type neural\na 0.01\nb -0.5'
make_case bc_anova breast_cancer "pattern\nC 1" 'type anova\ngamma 0.1\ndegree 2'
make_case bc_anova_cache0 breast_cancer "pattern\nC 1\nkernel_cache 0" 'type anova\ngamma 0.1\ndegree 2'
make_case bc_exponential breast_cancer "pattern\nC 1" 'type exponential\nlambda 0.1'
make_case bc_fourier breast_cancer "pattern\nC 1" 'type reg_fourier\nq 0.3'
make_case bc_user2 breast_cancer "pattern\nC 1" 'type user2'
make_case bo_user boston "regression\nC 1\nepsilon 0.5" 'type user'
make_case bc_regularized breast_cancer "pattern\nC 1" 'type regularized\n@kernel\ntype radial\ngamma 0.03'
make_case bc_regularized_cache0 breast_cancer "pattern\nC 1\nkernel_cache 0" 'type regularized\n@kernel\ntype polynomial\ndegree 2'
make_case bc_lintransform breast_cancer "pattern\nC 1" 'type lintransform\na 2\nb 0.5\n@kernel\ntype radial\ngamma 0.03'
make_case bc_aggregation breast_cancer "pattern\nC 1" 'type aggregation\nnumber_parts 2\nrange 1 10\nrange 11 30\n@kernel\ntype radial\ngamma 0.1\n@kernel\ntype dot'
make_case bo_prod_aggregation boston "regression\nC 1\nepsilon 0.5" 'type prod_aggregation\nnumber_parts 2\nrange 1 6\nrange 7 13\n@kernel\ntype radial\ngamma 0.1\n@kernel\ntype polynomial\ndegree 1'
make_case bc_zero breast_cancer "pattern\nC 1" 'type zero'
# The machine variants under other settings: shrunk caches, folds, tests,
# predictions, quadratic loss, no bias, balanced costs, the other searches.
make_case bc_nu_cache1 breast_cancer "pattern\nnu 0.3\nkernel_cache 1" "$radial_bc"
make_case bo_nu_cache0 boston "regression\nnu 0.3\nC 2\nkernel_cache 0" "$radial_bo"
make_case bo_nu_cv5 boston "regression\nnu 0.4\nC 5\ncross_validation 5" "$radial_bo" none
make_case bc_nu_dot_predict breast_cancer "pattern\nnu 0.2" "$dot" predict
make_case bc_distribution_test breast_cancer "distribution\nnu 0.3\nkernel_cache 1" "$radial_bc"
make_case bc_distribution_predict breast_cancer "distribution\nnu 0.1" "$poly2" predict
make_case bo_quadratic boston "regression\nC 1\nepsilon 0.5\nquadraticLoss" "$radial_bo"
make_case bc_quadratic_pos breast_cancer "pattern\nC 1\nquadraticLoss+" "$radial_bc"
make_case bo_unbiased boston "regression\nC 1\nepsilon 0.5\nunbiased" "$radial_bo"
make_case bc_unbiased_dot breast_cancer "pattern\nC 1\nunbiased" "$dot"
make_case bc_balance breast_cancer "pattern\nC 1\nbalance_cost\nL+ 2" "$radial_bc"
make_case bo_C0 boston "regression\nC 0\nepsilon 0.5\nworking_set_size 6" "$radial_bo"
make_case bc_search_C_golden breast_cancer "pattern\nsearch_C g\nCmin 0.1\nCmax 10\nCdelta 0.1" "$radial_bc" none
make_case bc_cv_window breast_cancer "pattern\nC 1\ncross_validation 8\ncv_window 3" "$radial_bc" none
make_case bo_loo_verbose boston "regression\nC 1\nepsilon 0.5\nloo_estim\nverbosity 4\nmin_prediction 10" "$radial_bo"
make_case bc_nu_verbose breast_cancer "pattern\nnu 0.3\nverbosity 5\nkernel_cache 1" "$radial_bc"
make_case bc_distribution_verbose breast_cancer "distribution\nnu 0.2\nverbosity 5" "$radial_bc"
make_case bc_max_iterations breast_cancer "pattern\nC 10\nmax_iterations 30\nverbosity 4" "$radial_bc"
# Steps trained side by side: composite kernels, machines that draw from
# the random sequence, costs derived by one step and handed on, searches.
make_case bc_aggregation_cv5 breast_cancer "pattern\nC 1\ncross_validation 5\nverbosity 4" 'type aggregation\nnumber_parts 2\nrange 1 10\nrange 11 30\n@kernel\ntype radial\ngamma 0.1\n@kernel\ntype dot' none
make_case bo_nu_cv5_verbose boston "regression\nnu 0.4\nC 5\ncross_validation 5\nverbosity 5" "$radial_bo" none
make_case bc_C0_balance_cv6 breast_cancer "pattern\nC 0\nbalance_cost\ncross_validation 6" "$radial_bc"
make_case bc_distribution_cv4 breast_cancer "distribution\nnu 0.2\ncross_validation 4" "$radial_bc" none
make_case bc_nu_cv7_window breast_cancer "pattern\nnu 0.3\ncross_validation 7\ncv_window 2\nverbosity 4" "$poly2" none
make_case bc_search_C_window breast_cancer "pattern\nsearch_C a\nCmin 1\nCmax 3\nCdelta 1\ncross_validation 6\ncv_window 2\nverbosity 4" 'type regularized\n@kernel\ntype radial\ngamma 0.03' none

# Larger generated sets (awk's generator, fixed seeds): enough examples that
# rows, predictions and tests are split into blocks over several threads.
mkdir -p "$work/generated"
generate() {
  local file=$1 n=$2 dim=$3 seed=$4 kind=$5
  awk -v n="$n" -v d="$dim" -v seed="$seed" -v kind="$kind" 'BEGIN {
    srand(seed); print "@examples"; print "format yx"; print "dimension " d
    for (i = 0; i < n; i++) {
      s = 0; line = ""
      for (k = 0; k < d; k++) {
        v = 2 * rand() - 1; s += (k % 2) ? v : -v * v
        line = line " " sprintf("%.5f", v)
      }
      s += 0.4 * (rand() - 0.5)
      y = kind == "regression" ? sprintf("%.5f", s) : (s > 0 ? 1 : -1)
      print y line
    }
  }' >"$work/generated/$file"
}
generate large_pattern.train 3000 12 7 pattern
generate large_pattern.test 2000 12 8 pattern
generate large_regression.train 2500 10 9 regression
generate large_regression.test 1500 10 10 regression
large_case() {
  local name=$1 set=$2 params=$3 kern=$4 extra=${5:-test}
  local d="$work/cases/$name"
  mkdir -p "$d"
  printf '@parameters\n%b\n@kernel\n%b\n' "$params" "$kern" >"$d/train.mar"
  cat "$work/generated/$set.train" >>"$d/train.mar"
  case $extra in
    test) cp "$work/generated/$set.test" "$d/test.mar" ;;
    predict) sed -e 's/^format yx$/format x/' -e '/^[-0-9]/s/^[^ ]* //' \
      "$work/generated/$set.test" >"$d/test.mar" ;;
  esac
}
large_case large_radial large_pattern "pattern\nC 1" 'type radial\ngamma 0.1'
large_case large_radial_cache1 large_pattern "pattern\nC 10\nkernel_cache 1" 'type radial\ngamma 0.1'
large_case large_dot_predict large_pattern "pattern\nC 0.1" "$dot" predict
large_case large_poly large_pattern "pattern\nC 1" "$poly2"
large_case large_radial_cv large_pattern "pattern\nC 1\ncross_validation 3" 'type radial\ngamma 0.1' none
large_case large_regression large_regression "regression\nC 1\nepsilon 0.1" 'type radial\ngamma 0.2'
large_case large_nu large_regression "regression\nnu 0.3" 'type radial\ngamma 0.2'
large_case large_anova large_pattern "pattern\nC 1" 'type anova\ngamma 0.1\ndegree 2'
large_case large_aggregation large_pattern "pattern\nC 1" 'type aggregation\nnumber_parts 2\nrange 1 6\nrange 7 12\n@kernel\ntype radial\ngamma 0.1\n@kernel\ntype dot'
large_case large_nu_cv4 large_regression "regression\nnu 0.3\ncross_validation 4" 'type radial\ngamma 0.2' none
large_case large_lintransform_cv5 large_pattern "pattern\nC 1\ncross_validation 5" 'type lintransform\na 2\nb 0.5\n@kernel\ntype radial\ngamma 0.1'
large_case large_regularized large_pattern "pattern\nC 1" 'type regularized\n@kernel\ntype radial\ngamma 0.1'

# The grid over C and gamma: its points read every value from one table per
# gamma where the set's table fits in the budget, else from their stores.
grid_bc="search_C m\nCmin 0.25\nCmax 4\nCdelta 4\nsearch_gamma\ngmin 0.01\ngmax 0.1\ngdelta 3.2\ncross_validation 5"
make_case bc_grid breast_cancer "pattern\n$grid_bc" "$radial_bc"
make_case bc_grid_verbose breast_cancer "pattern\n$grid_bc\nverbosity 5" "$radial_bc" none
make_case bc_grid_cache1 breast_cancer "pattern\n$grid_bc\nkernel_cache 1" "$radial_bc" none
make_case bc_grid_cache2 breast_cancer "pattern\n$grid_bc\nkernel_cache 2" "$radial_bc" none
make_case bc_grid_anova breast_cancer "pattern\n$grid_bc\nsearch_by balanced_accuracy" 'type anova\ngamma 0.1\ndegree 2'
make_case bc_grid_nu breast_cancer "pattern\nnu 0.3\nsearch_gamma\ngmin 0.01\ngmax 0.1\ngdelta 3.2\ncross_validation 4\nsearch_by auc" "$radial_bc" none
make_case bo_grid_regression boston "regression\nepsilon 0.5\n$grid_bc" "$radial_bo"
large_case large_grid large_pattern "pattern\nsearch_C m\nCmin 1\nCmax 10\nCdelta 10\nsearch_gamma\ngmin 0.05\ngmax 0.2\ngdelta 4\ncross_validation 3" 'type radial\ngamma 0.1'
large_case large_grid_regression large_regression "regression\nepsilon 0.1\nsearch_gamma\ngmin 0.1\ngmax 0.4\ngdelta 4\ncross_validation 3\nverbosity 4" 'type radial\ngamma 0.2' none

# The time table is the one part of the output allowed to differ.
without_times() {
  grep -v -E '^(Time for learning:|init        : |optimizer   : |convergence : |update ws   : |calc ws     : |=============$|all         : )' "$1"
}

run_in() {
  local program=$1 from=$2 to=$3 threads=${4:-}
  rm -rf "$to"
  mkdir -p "$(dirname "$to")"
  cp -r "${from%/}" "$to"
  local files=(train.mar)
  [ -f "$to/test.mar" ] && files+=(test.mar)
  if [ -n "$threads" ]; then
    (cd "$to" && MARLIN_THREADS=$threads "$program" "${files[@]}" >stdout.txt 2>stderr.txt; echo "exit $?" >>stdout.txt)
  else
    (cd "$to" && env -u MARLIN_THREADS "$program" "${files[@]}" >stdout.txt 2>stderr.txt; echo "exit $?" >>stdout.txt)
  fi
  without_times "$to/stdout.txt" >"$to/stdout.cmp"
  rm "$to/stdout.txt"
}

[ -n "${THREADS:-}" ] && echo "build under test with MARLIN_THREADS=$THREADS"
failed=0
for d in "$work"/cases/*/; do
  name=$(basename "$d")
  run_in "$ref" "$d" "$work/ref/$name"
  run_in "$ours" "$d" "$work/ours/$name" "${THREADS:-}"
  if diff -r "$work/ref/$name" "$work/ours/$name" >"$work/diff.txt"; then
    echo "identical  $name"
  else
    echo "DIFFERENT  $name"
    head -20 "$work/diff.txt"
    failed=1
  fi
done
if [ "$failed" -eq 0 ]; then
  echo "all cases identical"
else
  echo "some cases DIFFER"
fi
exit "$failed"
