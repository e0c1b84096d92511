#!/usr/bin/env bash
# The soak: many boards of one branch on one durable PostgreSQL server (fsync and synchronous
# commit on) for minutes, with the sales simulator beside them; tells the server's deadlocks, the
# boards' failures and the open orders without lines, and fails unless all three are zero.
#   bench/soak.sh [BUILD] [MINUTES] [BOARDS]     (./build, 10 minutes, 18 boards)
# Knobs: SOAK_PERIOD_MS (3000, each board's refresh), SOAK_SALES (4 sales a second).
# It starts a server of its own on 127.0.0.1 in a temporary folder and stops it at the end.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
MINUTES="${2:-10}"
BOARDS="${3:-18}"
SOAK="$BUILD/bench/soak/kiv-soak"
ADMIN="$BUILD/tools/kiv-admin"
[ -x "$ADMIN" ] || ADMIN="$BUILD/tools/kiv-admin/kiv-admin"
say() { printf 'soak: %s\n' "$*" >&2; }
[ -x "$SOAK" ] || { say "falta $SOAK (./kiv build)"; exit 1; }
[ -x "$ADMIN" ] || { say "falta kiv-admin em $BUILD/tools"; exit 1; }

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -n "$bin" ] || { say "PostgreSQL não encontrado (./kiv test o instala)"; exit 1; }
as_pg_user() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
PG_DIR="$(mktemp -d /tmp/kiv-soak-pg.XXXXXX)"
chmod 755 "$PG_DIR"
[ "$(id -u)" -eq 0 ] && chown postgres "$PG_DIR"
stop() {
  as_pg_user "$bin/pg_ctl" -D "$PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
trap stop EXIT
as_pg_user "$bin/initdb" -D "$PG_DIR/data" -U kiv --auth=trust -E UTF8 --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1 || {
  cat "$PG_DIR/initdb.log" >&2; exit 1; }
started=""
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  if as_pg_user "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
    -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=on -c synchronous_commit=on -c max_connections=200" \
    start >/dev/null; then started=1; break; fi
done
[ -n "$started" ] || { say "o servidor não iniciou"; cat "$PG_DIR/server.log" >&2; exit 1; }
say "servidor durável na porta $port; carga da máquina: $(uptime)"
export QT_QPA_PLATFORM=offscreen
status=0
"$SOAK" run --servidor "Provider=PostgreSQL;Server=127.0.0.1;Port=$port;Database=postgres;User ID=kiv" \
  --admin "$ADMIN" --quadros "$BOARDS" --segundos "$((MINUTES * 60))" \
  --periodo "${SOAK_PERIOD_MS:-3000}" --vendas "${SOAK_SALES:-4}" || status=$?
say "carga da máquina ao fim: $(uptime)"
exit "$status"
