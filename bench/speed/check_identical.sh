#!/usr/bin/env bash
# Runs one set of marlin inputs with two builds and compares everything they
# print and write, the time table aside. A speed change must leave every
# iteration count, value and file bit for bit as it was.
#
# usage: check_identical.sh BUILD_DIR REF_BUILD_DIR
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

# The time table is the one part of the output allowed to differ.
without_times() {
  grep -v -E '^(Time for learning:|init        : |optimizer   : |convergence : |update ws   : |calc ws     : |=============$|all         : )' "$1"
}

run_in() {
  local program=$1 from=$2 to=$3
  rm -rf "$to"
  mkdir -p "$(dirname "$to")"
  cp -r "${from%/}" "$to"
  local files=(train.mar)
  [ -f "$to/test.mar" ] && files+=(test.mar)
  (cd "$to" && "$program" "${files[@]}" >stdout.txt 2>stderr.txt; echo "exit $?" >>stdout.txt)
  without_times "$to/stdout.txt" >"$to/stdout.cmp"
  rm "$to/stdout.txt"
}

failed=0
for d in "$work"/cases/*/; do
  name=$(basename "$d")
  run_in "$ref" "$d" "$work/ref/$name"
  run_in "$ours" "$d" "$work/ours/$name"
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
