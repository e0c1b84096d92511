#!/usr/bin/env bash
# Before and after on one run: the same rows with two release builds, taking turns, on the same
# data. ./kiv bench compare BEFORE_BUILD [AFTER_BUILD] runs this with a throwaway PostgreSQL
# server (durable) in KIV_TEST_PG; AFTER_BUILD is then this tree's build-release.
#   1. the databases are made once, with the after build's kiv-bench and kiv-admin (schema, demo
#      base, and rush + COMPARE_DAYS days of history), SQLite and PostgreSQL generated at once;
#   2. each row runs COMPARE_ROUNDS times with each build, turn about (before, after, after,
#      before, ...), every run a process of its own on a fresh copy of the row's database, the
#      load (uptime) noted before each;
#   3. bench/compare.py writes the before/after table to COMPARE_OUT.
# Each run: COMPARE_WARMUP untimed refreshes, COMPARE_REFRESHES timed ones (no floor), then
# COMPARE_KEYS rounds of one refresh and 200 ms idle with a keypad key posted every
# COMPARE_KEY_EVERY ms.
# Knobs:
#   COMPARE_ROUNDS      runs of each row per build (4)
#   COMPARE_REFRESHES   timed refreshes per run (10)
#   COMPARE_WARMUP      untimed refreshes first (6: PostgreSQL settles its plans after five)
#   COMPARE_KEYS        rounds with keys per run (6)
#   COMPARE_KEY_EVERY   ms between two keys (10: faster than a cook, for more keys within a refresh)
#   COMPARE_KINDS       "sqlite postgresql"
#   COMPARE_ROWS        "h365 o1000 o3000 s2000": hN rush + N days of history, oN N open orders,
#                       sN rush with one of the board's server processes, each in turn, stopped
#                       (SIGSTOP) N ms as each key round's refresh starts (PostgreSQL only)
#   COMPARE_LINES_PER_DAY  sale lines of a day of history (5000)
#   COMPARE_OUT         the table (bench/results/compare.md); its .csv files go beside it
#   COMPARE_NOTE        a line written under the table's title
set -euo pipefail

# The whole script is read before it runs: an edit meanwhile does not change a run under way.
main() {
  ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  BEFORE="$(cd "${1:?uso: bench/compare.sh PASTA_ANTES PASTA_DEPOIS}" && pwd)"
  AFTER="$(cd "${2:?uso: bench/compare.sh PASTA_ANTES PASTA_DEPOIS}" && pwd)"
  ROUNDS="${COMPARE_ROUNDS:-4}"
  REFRESHES="${COMPARE_REFRESHES:-10}"
  WARMUP="${COMPARE_WARMUP:-6}"
  KEYS="${COMPARE_KEYS:-6}"
  KEY_EVERY="${COMPARE_KEY_EVERY:-10}"
  KINDS="${COMPARE_KINDS:-sqlite postgresql}"
  ROWS="${COMPARE_ROWS:-h365 o1000 o3000 s2000}"
  LINES_PER_DAY="${COMPARE_LINES_PER_DAY:-5000}"
  OUT="${COMPARE_OUT:-$ROOT/bench/results/compare.md}"

  say() { printf 'compare: %s\n' "$*" >&2; }
  admin_of() { find "$1/tools" -name kiv-admin -type f -perm -u+x 2>/dev/null | head -n 1; }
  for build in "$BEFORE" "$AFTER"; do
    [ -x "$build/bench/kiv-bench" ] || { say "falta $build/bench/kiv-bench (compile em modo release)"; exit 1; }
  done
  [ -x "$(admin_of "$AFTER")" ] || { say "falta kiv-admin em $AFTER/tools"; exit 1; }
  [ -n "${KIV_TEST_PG:-}" ] || { say "KIV_TEST_PG não está definida (./kiv bench compare inicia o servidor)"; exit 1; }
  export QT_QPA_PLATFORM=offscreen
  BENCH="$AFTER/bench/kiv-bench"
  ADMIN="$(admin_of "$AFTER")"

  WORK="$(mktemp -d /tmp/kiv-compare.XXXXXX)"
  DBS=()
  cleanup() {
    for entry in "${DBS[@]}"; do
      "$BENCH" drop --kind "${entry%%:*}" --name "${entry#*:}" --work "$WORK" >/dev/null 2>&1 || true
    done
    rm -rf "$WORK"
  }
  trap cleanup EXIT
  load() { uptime | sed 's/.*load average: //'; }
  started="$(date +%s)"
  LOADS="$WORK/loads.csv"
  echo "when,kind,row,build,round,load1,load5,load15" >"$LOADS"
  note_load() { echo "$1,$2,$3,$4,$5,$(load | tr -d ' ')" >>"$LOADS"; }
  note_load start - - - -

  connection() {
    local kind="$1" name="$2"
    if [ "$kind" = sqlite ]; then echo "Provider=SQLite;Data Source=$WORK/$name.db"; else
      echo "$KIV_TEST_PG" | sed -E "s/(^|;)Database=[^;]*//I; s/\$/;Database=$name/"; fi
  }
  source_of() {  # the database a row copies: history rows their own, open-order rows the bare one
    case "$2" in h*) echo "kivcmp_${1}_${2}" ;; *) echo "kivcmp_${1}_base" ;; esac
  }

  # --- 1. the databases
  say "gerando os bancos em $WORK (carga $(load))"
  JOBS=()
  for kind in $KINDS; do
    names="kivcmp_${kind}_base"
    for row in $ROWS; do [[ "$row" == h* ]] && names="$names kivcmp_${kind}_${row}"; done
    for name in $names; do
      "$BENCH" prepare --kind "$kind" --name "$name" --work "$WORK" 2>"$WORK/$name.prepare.log" || {
        cat "$WORK/$name.prepare.log" >&2; exit 1; }
      DBS+=("$kind:$name")
      if [[ "$name" == *_h* ]]; then
        "$ADMIN" simulate --conexao "$(connection "$kind" "$name")" --dias-historico "${name##*_h}" \
          --linhas-dia "$LINES_PER_DAY" --quantidade 0 --seed 7 >"$WORK/$name.simulate.log" 2>&1 &
        JOBS+=("$!:$name")
      fi
    done
  done
  for job in "${JOBS[@]}"; do
    wait "${job%%:*}" || { say "simulate falhou para ${job#*:}:"; tail -n 5 "$WORK/${job#*:}.simulate.log" >&2; exit 1; }
  done
  generated="$(date +%s)"
  note_load generated - - - -
  say "bancos gerados em $((generated - started)) s"

  # --- 2. the rows, turn about
  one() {  # kind row build-tag build-dir round
    local kind="$1" row="$2" tag="$3" build="$4" round="$5" copy="kivcmp_${1}_run" args=()
    case "$row" in
      h*) args=(--scenario history --days "${row#h}") ;;
      o*) args=(--scenario orders --days 0 --orders "${row#o}") ;;
      s*) args=(--scenario rush --days 0 --stall "${row#s}") ;;
      *) say "linha desconhecida: $row"; exit 1 ;;
    esac
    "$BENCH" copy --kind "$kind" --name "$(source_of "$kind" "$row")" --work "$WORK" --to "$copy"
    DBS+=("$kind:$copy")
    note_load run "$kind" "$row" "$tag" "$round"
    say "$kind $row, $tag, vez $round (carga $(load))"
    "$build/bench/kiv-bench" run --kind "$kind" --name "$copy" --work "$WORK" "${args[@]}" --no-floor \
      --refreshes "$REFRESHES" --warmup "$WARMUP" --keys "$KEYS" --key-every "$KEY_EVERY" --out "$WORK/$tag.csv" \
      2>"$WORK/$kind-$row-$tag-$round.log" || {
      say "falhou ($kind $row $tag):"; tail -n 5 "$WORK/$kind-$row-$tag-$round.log" >&2; exit 1; }
    grep -h 'mediana\|teclas:' "$WORK/$kind-$row-$tag-$round.log" | tail -n 2 | sed 's/^/  /' >&2 || true
    "$BENCH" drop --kind "$kind" --name "$copy" --work "$WORK"
  }
  for kind in $KINDS; do
    for row in $ROWS; do
      [[ "$row" == s* && "$kind" != postgresql ]] && continue
      for ((r = 1; r <= ROUNDS; r++)); do
        if ((r % 2)); then
          one "$kind" "$row" before "$BEFORE" "$r"; one "$kind" "$row" after "$AFTER" "$r"
        else
          one "$kind" "$row" after "$AFTER" "$r"; one "$kind" "$row" before "$BEFORE" "$r"
        fi
      done
    done
  done
  note_load end - - - -

  # --- 3. the table
  mkdir -p "$(dirname "$OUT")"
  base="${OUT%.md}"
  cp "$WORK/before.csv" "$base-before.csv"
  cp "$WORK/after.csv" "$base-after.csv"
  cp "$LOADS" "$base-loads.csv"
  describe() { (cd "$1/.." 2>/dev/null && git log -1 --format='%h %s' 2>/dev/null | cut -c1-90) || echo "?"; }
  /usr/bin/python3 "$ROOT/bench/compare.py" --before "$base-before.csv" --after "$base-after.csv" --loads "$base-loads.csv" \
    --before-name "$BEFORE ($(describe "$BEFORE"))" --after-name "$AFTER ($(describe "$AFTER"))" \
    --seconds "$(($(date +%s) - started))" --generation-seconds "$((generated - started))" \
    --runs "$ROUNDS" --refreshes "$REFRESHES" --warmup "$WARMUP" --keys "$KEYS" --key-every "$KEY_EVERY" --lines-per-day "$LINES_PER_DAY" \
    --note "${COMPARE_NOTE:-}" >"$OUT"
  sed -n '/^| Row/,/^$/p' "$OUT" >&2
  say "tabela em $OUT ($(($(date +%s) - started)) s)"
}
main "$@"; exit
