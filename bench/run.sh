#!/usr/bin/env bash
# The board refresh benchmarks; ./kiv bench runs this with the release build folder as $1 and a
# throwaway PostgreSQL server (durable: fsync and synchronous_commit on) in KIV_TEST_PG.
#   1. every database is made (schema, demo base) and filled with sale history by
#      kiv-admin simulate, all at once (the generation is not measured);
#   2. the scenarios run one after another, each in a process of its own (the boards axis: that
#      many processes at once), on SQLite and on PostgreSQL, nothing else running beside them;
#      each one's statements are then replayed by sqlite3 / psql for its floor;
#   3. bench/results/latest.md, latest.csv and latest.png are written.
# ./kiv bench ocr [MINUTES] runs bench/ocr-rush.sh instead: a rush read back from the screen by OCR.
# Knobs (a quick run: BENCH_REFRESHES=5 BENCH_HISTORY=30 BENCH_ORDERS=200 BENCH_BOARDS="1 4"):
#   BENCH_REFRESHES   timed refreshes per scenario (20)
#   BENCH_HISTORY     days of history besides 0 ("30 365 1095"; "" for none)
#   BENCH_ORDERS      open orders besides 60, at 0 days ("200 1000 3000")
#   BENCH_BOARDS      boards at once on PostgreSQL ("1 4 8"; "" for none)
#   BENCH_BACKLOG     1 to run the backlog scenario (1), BENCH_OPENINGS its openings (5)
#   BENCH_KINDS       "sqlite postgresql"
#   BENCH_LINES_PER_DAY  sale lines of a day of history (5000)
#   BENCH_SALES       sales timed from commit to screen at rush, per database (20; 0 for none)
#   BENCH_KEYS        rounds of keys pressed during a refresh, after the timed refreshes of the rush,
#                     history and open-order scenarios (6; 0 for none)
#   BENCH_OUT         where the report goes (bench/results)
#   BENCH_PAINEL      0 skips the pickup screen's benchmarks (bench/painel.py: latest-painel.md)
#   BENCH_KEEP        1 keeps the work folder: the databases, each scenario's floor copy and its
#                     replay script floor-*/refresh.sql, with its limit floor-*/limit.sql (the
#                     PostgreSQL ones last as long as the server)
# Each scenario's replay script is also copied to BUILD/bench-floor/, whatever BENCH_KEEP says.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:?uso: bench/run.sh PASTA_DE_COMPILACAO}"
# ./kiv bench ocr [MINUTES]: the rush read back from the screen by OCR (bench/ocr-rush.sh) instead
if [ "${2:-}" = ocr ]; then exec "$ROOT/bench/ocr-rush.sh" "$BUILD" "${3:-15}"; fi
BENCH="$BUILD/bench/kiv-bench"
ADMIN="$BUILD/tools/kiv-admin"
[ -x "$ADMIN" ] || ADMIN="$BUILD/tools/kiv-admin/kiv-admin"
REFRESHES="${BENCH_REFRESHES:-20}"
HISTORY="${BENCH_HISTORY-30 365 1095}"
ORDERS="${BENCH_ORDERS-200 1000 3000}"
BOARDS="${BENCH_BOARDS-1 4 8}"
BACKLOG="${BENCH_BACKLOG:-1}"
OPENINGS="${BENCH_OPENINGS:-5}"
LINES_PER_DAY="${BENCH_LINES_PER_DAY:-5000}"
KINDS="${BENCH_KINDS:-sqlite postgresql}"
OUT="${BENCH_OUT:-$ROOT/bench/results}"
SALES="${BENCH_SALES:-20}"
KEYS="${BENCH_KEYS:-6}"

say() { printf 'bench: %s\n' "$*" >&2; }
[ -x "$BENCH" ] || { say "falta $BENCH (compile em modo release)"; exit 1; }
[ -x "$ADMIN" ] || { say "falta kiv-admin em $BUILD/tools"; exit 1; }
[ -n "${KIV_TEST_PG:-}" ] || { say "KIV_TEST_PG não está definida (./kiv bench inicia o servidor)"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK="$(mktemp -d /tmp/kiv-bench.XXXXXX)"
RESULTS="$WORK/results.csv"
SALE_TO_SCREEN="$WORK/sale-to-screen.csv"
DBS=()
KEEP="${BENCH_KEEP:-0}"
cleanup() {
  mkdir -p "$BUILD/bench-floor"
  for dir in "$WORK"/floor-*; do
    [ -f "$dir/refresh.sql" ] && cp "$dir/refresh.sql" "$BUILD/bench-floor/${dir##*/floor-}.sql"
  done
  if [ "$KEEP" = 1 ]; then say "pasta de trabalho mantida: $WORK"; return; fi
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
  tags="rush $(for d in $HISTORY; do echo "h$d"; done) $(for o in $ORDERS; do echo "o$o"; done)"
  [ "$BACKLOG" = 1 ] && tags="$tags backlog"
  [ "$SALES" -gt 0 ] && tags="$tags tela"
  [ "$kind" = postgresql ] && tags="$tags $(for b in $BOARDS; do echo "b$b"; done)"
  for tag in $tags; do
    name="$(dbname "$kind" "$tag")"
    "$BENCH" prepare --kind "$kind" --name "$name" --work "$WORK" 2>"$WORK/$name.prepare.log" || {
      cat "$WORK/$name.prepare.log" >&2; exit 1; }
    DBS+=("$kind:$name")
    if [[ "$tag" == h* ]]; then
      "$ADMIN" simulate --conexao "$(connection "$kind" "$name")" --dias-historico "${tag#h}" \
        --linhas-dia "$LINES_PER_DAY" --quantidade 0 --seed 7 >"$WORK/$name.simulate.log" 2>&1 &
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
run() {  # kind scenario days tag [options...]
  local kind="$1" scenario="$2" days="$3" tag="$4"
  shift 4
  say "cenário $scenario, $kind, $days dias de histórico $*"
  "$BENCH" run --kind "$kind" --name "$(dbname "$kind" "$tag")" --work "$WORK" --scenario "$scenario" \
    --days "$days" --refreshes "$REFRESHES" --openings "$OPENINGS" --out "$RESULTS" \
    $([ "$KEEP" = 1 ] && echo --keep-floor) "$@"
}
boards() {  # kind count: that many boards of one branch, each a process, started together
  local kind="$1" count="$2" pids=() b status=0
  say "cenário boards, $kind, $count quadros ao mesmo tempo"
  for ((b = 0; b < count; b++)); do
    "$BENCH" run --kind "$kind" --name "$(dbname "$kind" "b$count")" --work "$WORK" --scenario boards \
      --days 0 --refreshes "$REFRESHES" --boards "$count" --board "$b" --out "$RESULTS" \
      2>"$WORK/boards-$count-$b.log" &
    pids+=("$!")
  done
  for b in "${!pids[@]}"; do
    wait "${pids[$b]}" || { status=1; say "quadro $b de $count falhou:"; tail -n 5 "$WORK/boards-$count-$b.log" >&2; }
  done
  grep -h 'mediana\|falha' "$WORK"/boards-"$count"-*.log | tail -n "$count" >&2 || true
  return "$status"
}
for kind in $KINDS; do
  run "$kind" rush 0 rush --keys "$KEYS"
  for d in $HISTORY; do run "$kind" history "$d" "h$d" --keys "$KEYS"; done
  for o in $ORDERS; do run "$kind" orders 0 "o$o" --orders "$o" --keys "$KEYS"; done
  [ "$BACKLOG" = 1 ] && run "$kind" backlog 0 backlog
  if [ "$kind" = postgresql ]; then for n in $BOARDS; do boards "$kind" "$n"; done; fi
  if [ "$SALES" -gt 0 ]; then
    say "cenário tela (da venda ao quadro), $kind, $SALES vendas"
    "$BENCH" tela --kind "$kind" --name "$(dbname "$kind" tela)" --work "$WORK" --sales "$SALES" --out "$SALE_TO_SCREEN"
  fi
done

# --- 3. the report
status=0
"$BENCH" report --in "$RESULTS" --tela "$SALE_TO_SCREEN" --out "$OUT" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || exit "$status"
# the pickup screen: finish to TV, 100 open pages, the wait estimate's error (BENCH_PAINEL=0 skips it)
if [ "${BENCH_PAINEL:-1}" = 1 ]; then
  BENCH_OUT="$OUT" BENCH_KINDS="$KINDS" /usr/bin/python3 "$ROOT/bench/painel.py" "$BUILD" >/dev/null ||
    say "o benchmark da tela de retirada falhou"
fi
# the table (refresh, floor and limit side by side) on the terminal too
sed -n '/^| Database | Scenario/,/^$/p' "$OUT/latest.md" >&2
say "resultados em $OUT/latest.md, latest.csv, latest.png"
[ "$status" -eq 0 ] || say "metas não atingidas: veja a seção Targets de latest.md"
exit 0
