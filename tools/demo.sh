#!/usr/bin/env bash
# The board on a demonstration store: ./kiv demo [--snapshot arquivo.png]
#   tools/demo.sh BUILD_DIR [--snapshot FILE.png]
# Prepares demo/ (SQLite database with the suite's tables and a demo base, the host's parameter
# and operator files for register 001, which has a production sector), keeps the sales simulator
# writing orders in the background while the board is open (after a week of finished orders and
# the speed-of-service report on them, in demo/relatorio), and opens the board.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:?uso: tools/demo.sh PASTA_DO_BUILD [--snapshot arquivo.png]}"
shift
BUILD="$(cd "$BUILD" && pwd)"

SNAPSHOT=""
while [ $# -gt 0 ]; do
  case "$1" in
    --snapshot) SNAPSHOT="${2:?--snapshot precisa do nome do arquivo .png}"; shift 2 ;;
    --snapshot=*) SNAPSHOT="${1#--snapshot=}"; shift ;;
    *) echo "demo: opção desconhecida: $1" >&2; exit 2 ;;
  esac
done
if [ -n "$SNAPSHOT" ]; then
  case "$SNAPSHOT" in /*) ;; *) SNAPSHOT="$PWD/$SNAPSHOT" ;; esac
fi

if [ -z "$SNAPSHOT" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: não há tela gráfica disponível; para gravar a imagem do quadro em um arquivo, use ./kiv demo --snapshot arquivo.png" >&2
  exit 1
fi

find_tool() {
  local name="$1"
  for candidate in "$BUILD/tools/$name/$name" "$BUILD/tools/$name" "$BUILD/$name"; do
    if [ -f "$candidate" ] && [ -x "$candidate" ]; then echo "$candidate"; return 0; fi
  done
  echo "demo: $name não foi encontrado em $BUILD (rode ./kiv build)" >&2
  return 1
}
ADMIN="$(find_tool kiv-admin)"
HOST="$(find_tool kiv-host)"

DEMO="$ROOT/demo"
mkdir -p "$DEMO"
export KIV_HOST_DIR="$DEMO"
export KIV_CONEXAO="Provider=SQLite;Data Source=$DEMO/kiv.db"

# A fresh store at every demonstration: the schema refuses a database that has tables.
rm -f "$DEMO/kiv.db" "$DEMO/kiv.db-wal" "$DEMO/kiv.db-shm"
"$ADMIN" schema --conexao "$KIV_CONEXAO"
"$ADMIN" demo-data --conexao "$KIV_CONEXAO"
"$ADMIN" parametros --pasta "$DEMO" --filial 0001 --loja 001 --caixa 001

SIMULATOR=""
stop_simulator() {
  if [ -n "$SIMULATOR" ]; then
    kill "$SIMULATOR" 2>/dev/null || true
    wait "$SIMULATOR" 2>/dev/null || true
  fi
}
trap stop_simulator EXIT
if "$ADMIN" --help 2>&1 | grep -qw simulate; then
  # A week of finished orders behind today's, and the speed-of-service report on it.
  "$ADMIN" simulate --conexao "$KIV_CONEXAO" --dias-historico 6 --linhas-dia 1500 --quantidade 0 >"$DEMO/historico.log" 2>&1
  "$ADMIN" relatorio --conexao "$KIV_CONEXAO" --filial 0001 --saida "$DEMO/relatorio" >/dev/null 2>"$DEMO/relatorio.log" &&
    echo "demo: relatório de tempo de preparo em $DEMO/relatorio/relatorio.html" >&2
  "$ADMIN" simulate --conexao "$KIV_CONEXAO" --intervalo 20 --quantidade 2 >"$DEMO/simulador.log" 2>&1 &
  SIMULATOR=$!
  # A first round of sales before the board opens, so it does not open empty.
  sleep 2
fi

if [ -n "$SNAPSHOT" ]; then
  "$HOST" --snapshot "$SNAPSHOT"
  echo "demo: imagem do quadro gravada em $SNAPSHOT" >&2
else
  "$HOST"
fi
