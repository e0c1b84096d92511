#!/usr/bin/env bash
# The board refresh benchmarks; ./kiv bench runs this with the release build folder as $1 and a
# throwaway PostgreSQL server in KIV_TEST_PG.
#   1. every database is made (schema, demo base) and filled with sale history by
#      kiv-admin simulate, all at once (the generation is not measured);
#   2. the scenarios run one after another, each in a process of its own, on SQLite and on
#      PostgreSQL, nothing else running beside them;
#   3. bench/results/latest.md, latest.csv and latest.png are written.
# BENCH_REFRESHES (default 20) and BENCH_HISTORY (default "30 90 365") change the run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:?uso: bench/run.sh PASTA_DE_COMPILACAO}"
BENCH="$BUILD/bench/kiv-bench"
ADMIN="$BUILD/tools/kiv-admin"
[ -x "$ADMIN" ] || ADMIN="$BUILD/tools/kiv-admin/kiv-admin"
REFRESHES="${BENCH_REFRESHES:-20}"
HISTORY="${BENCH_HISTORY:-30 90 365}"
KINDS="${BENCH_KINDS:-sqlite postgresql}"
OUT="$ROOT/bench/results"

say() { printf 'bench: %s\n' "$*" >&2; }
[ -x "$BENCH" ] || { say "falta $BENCH (compile em modo release)"; exit 1; }
[ -x "$ADMIN" ] || { say "falta kiv-admin em $BUILD/tools"; exit 1; }
[ -n "${KIV_TEST_PG:-}" ] || { say "KIV_TEST_PG não está definida (./kiv bench inicia o servidor)"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK="$(mktemp -d /tmp/kiv-bench.XXXXXX)"
RESULTS="$WORK/results.csv"
DBS=()
cleanup() {
  for entry in "${DBS[@]}"; do
    "$BENCH" drop --kind "${entry%%:*}" --name "${entry#*:}" --work "$WORK" >/dev/null 2>&1 || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

dbname() { echo "kivbench_${1}_${2}"; }  # kind, scenario tag
connection() {
  local kind="$1" name="$2"
  if [ "$kind" = sqlite ]; then echo "Provider=SQLite;Data Source=$WORK/$name.db"; else
    echo "$KIV_TEST_PG" | sed -E "s/(^|;)Database=[^;]*//I; s/\$/;Database=$name/"; fi
}

# --- 1. the databases; the history of every one is generated at the same time
declare -a JOBS=()
say "gerando os bancos em $WORK"
for kind in $KINDS; do
  for tag in quiet rush backlog $(for d in $HISTORY; do echo "h$d"; done); do
    name="$(dbname "$kind" "$tag")"
    "$BENCH" prepare --kind "$kind" --name "$name" --work "$WORK" 2>"$WORK/$name.prepare.log" || {
      cat "$WORK/$name.prepare.log" >&2; exit 1; }
    DBS+=("$kind:$name")
    if [[ "$tag" == h* ]]; then
      "$ADMIN" simulate --conexao "$(connection "$kind" "$name")" --dias-historico "${tag#h}" \
        --linhas-dia 5000 --quantidade 0 --seed 7 >"$WORK/$name.simulate.log" 2>&1 &
      JOBS+=("$!:$name")
    fi
  done
done
failed=0
while :; do
  running=0
  for job in "${JOBS[@]}"; do
    if kill -0 "${job%%:*}" 2>/dev/null; then running=$((running + 1)); fi
  done
  for job in "${JOBS[@]}"; do
    name="${job#*:}"
    last="$( (grep -a 'histórico' "$WORK/$name.simulate.log" 2>/dev/null || true) | tail -n 1 | sed 's/^simulate: //')"
    say "  $name: ${last:-começando}"
  done
  [ "$running" -eq 0 ] && break
  sleep 15
done
for job in "${JOBS[@]}"; do
  if ! wait "${job%%:*}"; then failed=1; say "simulate falhou para ${job#*:}:"; tail -n 5 "$WORK/${job#*:}.simulate.log" >&2; fi
done
[ "$failed" -eq 0 ] || exit 1

# --- 2. the scenarios, one at a time
run() {  # kind scenario days tag [extra]
  local kind="$1" scenario="$2" days="$3" tag="$4"
  say "cenário $scenario, $kind, $days dias de histórico"
  "$BENCH" run --kind "$kind" --name "$(dbname "$kind" "$tag")" --work "$WORK" --scenario "$scenario" \
    --days "$days" --refreshes "$REFRESHES" --out "$RESULTS"
}
for kind in $KINDS; do
  run "$kind" quiet 0 quiet
  run "$kind" rush 0 rush
  for d in $HISTORY; do run "$kind" history "$d" "h$d"; done
  run "$kind" backlog 0 backlog
done

# --- 3. the report
status=0
"$BENCH" report --in "$RESULTS" --out "$OUT" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || exit "$status"
say "resultados em $OUT/latest.md, latest.csv, latest.png"
[ "$status" -eq 0 ] || say "metas não atingidas: veja a seção Targets de latest.md"
exit 0
