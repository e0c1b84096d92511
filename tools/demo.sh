#!/usr/bin/env bash
# The board on a demonstration store: ./kiv demo [--snapshot arquivo.png]
#   tools/demo.sh BUILD_DIR [--snapshot FILE.png]
#   tools/demo.sh --verificar-tela [--snapshot FILE.png]   only checks that there is a screen
# Prepares demo/ (or KIV_DEMO_DIR): a new SQLite database with the suite's tables, the demo base
# and kitchen orders in every status behind a week of finished ones (its third day closed with
# "Finalizar Pedidos"), more of them than the board's eight slots, the speed-of-service report
# on them in demo/relatorio, the host's
# parameter and operator files for register 001, which has a production sector. Keeps the sales
# simulator writing orders in the background while the board is open (not for a snapshot), and
# opens the board beside the customers' pickup screen (kiv-painel on 127.0.0.1:8470). The board
# closes with keypad 1 then Enter, or the red X.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CHECK_ONLY=""
if [ "${1:-}" = --verificar-tela ]; then CHECK_ONLY=1; else
  BUILD="${1:?uso: tools/demo.sh PASTA_DO_BUILD [--snapshot arquivo.png]}"
fi
shift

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
[ -n "$CHECK_ONLY" ] && exit 0
BUILD="$(cd "$BUILD" && pwd)"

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

DEMO="${KIV_DEMO_DIR:-$ROOT/demo}"
# the store holds consumer names: a folder made here is the demo user's alone
[ -d "$DEMO" ] || mkdir -p -m 700 "$DEMO"
export KIV_HOST_DIR="$DEMO"
export KIV_CONEXAO="Provider=SQLite;Data Source=$DEMO/kiv.db"

# A fresh store at every demonstration: on a new database demo-data makes the tables first.
rm -f "$DEMO/kiv.db" "$DEMO/kiv.db-wal" "$DEMO/kiv.db-shm"
"$ADMIN" demo-data
# A week of finished orders behind today's: the kitchen closed the third day with "Finalizar
# Pedidos", which kept them in the history. Then today's orders, one in each state of the board.
"$ADMIN" simulate --dias-historico 6 --linhas-dia 1500 --quantidade 0 --seed 1 --fechamento 3 >"$DEMO/historico.log" 2>&1
"$ADMIN" demo-data --pedidos
"$ADMIN" parametros --pasta "$DEMO" --filial 0001 --loja 001 --caixa 001

SIMULATOR=""
PAINEL=""
stop_simulator() {
  for pid in $SIMULATOR $PAINEL; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_simulator EXIT
# The speed-of-service report on the week.
"$ADMIN" relatorio --filial 0001 --saida "$DEMO/relatorio" >/dev/null 2>"$DEMO/relatorio.log" &&
  echo "demo: relatório de tempo de preparo em $DEMO/relatorio/relatorio.html" >&2
# More orders than the eight slots hold: the queue label on the top bar shows those waiting.
# Drawn from a fixed seed, so that the round removes or cancels no line of the orders above.
"$ADMIN" simulate --quantidade 14 --seed 4 >"$DEMO/fila.log" 2>&1

if [ -n "$SNAPSHOT" ]; then
  # The picture is of the store as prepared above: a simulator round racing it could remove a
  # line of the orders it must show.
  "$HOST" --snapshot "$SNAPSHOT" >/dev/null
  echo "demo: imagem do quadro gravada em $SNAPSHOT" >&2
else
  "$ADMIN" simulate --intervalo 20 --quantidade 2 >"$DEMO/simulador.log" 2>&1 &
  SIMULATOR=$!
  # The customers' pickup screen beside the board, on this computer only; a PIN of this demo
  # for its counter page (none is built in).
  if PAINEL_BIN="$(find_tool kiv-painel 2>/dev/null)"; then
    PIN="$(od -An -N4 -tu4 /dev/urandom | tr -dc 0-9 | head -c 6)"
    (umask 077 && printf 'filial=0001\ncaixa=001\npin=%06d\n' "$((10#$PIN % 1000000))" >"$DEMO/KIVPAINEL.INI")
    "$PAINEL_BIN" --porta "${KIV_DEMO_PORTA:-8470}" >"$DEMO/painel.log" 2>&1 &
    PAINEL=$!
    echo "demo: tela de retirada em http://127.0.0.1:${KIV_DEMO_PORTA:-8470}/, balcão em /balcao (PIN em $DEMO/KIVPAINEL.INI)" >&2
  fi
  echo "demo: o quadro fecha com 1 e Enter no teclado numérico, ou no X vermelho" >&2
  "$HOST"
fi
