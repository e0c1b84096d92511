#!/usr/bin/env bash
# A rush read back from the screen by OCR: kiv-admin simulate --fracoes sells half portions,
# quarters, combinations with their components' quantities, cancellations and removed lines,
# one round at a time, while the real board window (offscreen) runs live; at intervals the
# board's picture is read by tesseract and every row's quantity compared with the database.
#   bench/ocr-rush.sh [BUILD] [MINUTES]          (./build, 15 minutes)
# Knobs: OCR_KINDS ("sqlite"; "sqlite postgresql" needs KIV_TEST_PG, as ./kiv bench sets it),
#        OCR_ROUND_EVERY (10 s between rounds), OCR_SALES (2 sales a round), OCR_CHECK_EVERY (30 s),
#        OCR_SEED (28), OCR_OUT (bench/results/ocr): the summary ocr-rush-KIND.txt and the
#        picture of every slot that read otherwise.
# Exits 3 when a row read otherwise than the database holds it, or was not read at all.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
MINUTES="${2:-15}"
BENCH="$BUILD/bench/kiv-bench"
ADMIN="$BUILD/tools/kiv-admin"
[ -x "$ADMIN" ] || ADMIN="$BUILD/tools/kiv-admin/kiv-admin"
OUT="${OCR_OUT:-$ROOT/bench/results/ocr}"
say() { printf 'ocr-rush: %s\n' "$*" >&2; }
[ -x "$BENCH" ] || { say "falta $BENCH (./kiv build)"; exit 1; }
[ -x "$ADMIN" ] || { say "falta kiv-admin em $BUILD/tools"; exit 1; }
command -v tesseract >/dev/null || { say "falta o tesseract (tesseract-ocr, tesseract-ocr-por)"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK="$(mktemp -d /tmp/kiv-ocr-rush.XXXXXX)"
KINDS="${OCR_KINDS:-sqlite}"
cleanup() {
  for kind in $KINDS; do "$BENCH" drop --kind "$kind" --name kivocr --work "$WORK" >/dev/null 2>&1 || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
say "carga da máquina: $(uptime)"
status=0
for kind in $KINDS; do
  "$BENCH" prepare --kind "$kind" --name kivocr --work "$WORK"
  rm -rf "$OUT/$kind"; mkdir -p "$OUT/$kind"
  "$BENCH" ocr --kind "$kind" --name kivocr --work "$WORK" --admin "$ADMIN" --seconds "$((MINUTES * 60))" \
    --round-every "${OCR_ROUND_EVERY:-10}" --sales "${OCR_SALES:-2}" --check-every "${OCR_CHECK_EVERY:-30}" \
    --seed "${OCR_SEED:-28}" --out "$OUT/$kind" || status=$?
  say "$kind: $(tail -n 1 "$OUT/$kind/ocr-rush.txt")"
done
say "carga da máquina ao fim: $(uptime)"
exit "$status"
