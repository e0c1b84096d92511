#!/usr/bin/env bash
# verify.sh PACKAGE.deb...: the packages on a fresh Debian 12, as a kitchen PC gets them and as
# docs/deploy.md tells. Builds a root with mmdebstrap from the Debian archive this machine
# installs from, installs the module and the programs there with apt and their Recommends (the
# -dev package stays out: a kitchen PC does not get it), and then boots that root with
# systemd-nspawn. Inside, a system unit plays the technician and the kitchen: it makes the
# kitchen user and a PostgreSQL store with a role of its own, prepares the host folder, runs the
# kiosk under the user's own systemd on an X server, and checks that the board comes back after a
# crash, that the red bar shows through a database outage and goes when the database is back,
# that the journal holds one warning for the lost connection and one for its return, that
# leaving the system stops the unit, and that the X session opens the board again after the
# operator leaves. ./kiv package --verify runs it after making the packages.
set -euo pipefail

say() { printf 'kiv: %s\n' "$*" >&2; }
[ $# -gt 0 ] || { echo "uso: verify.sh PACOTE.deb..." >&2; exit 2; }
for tool in mmdebstrap systemd-nspawn; do
  command -v "$tool" >/dev/null || { say "falta o $tool (apt-get install mmdebstrap systemd-container)"; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { say "a verificação monta e inicia a raiz como root"; exit 1; }

# The same archive as apt's: every active source file of this machine.
sources=()
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || { say "não há fontes do apt em /etc/apt/sources.list*"; exit 1; }

work="$(mktemp -d /tmp/kiv-verify.XXXXXX)"
# KIV_VERIFY_KEEP=1 keeps the root and its logs, to look into a failure.
trap '[ -n "${KIV_VERIFY_KEEP:-}" ] && say "raiz mantida em $work" || rm -rf "$work"' EXIT
mkdir "$work/debs" "$work/out"
# The kitchen PC's two packages; the development package is for those who build a host program.
for deb in "$@"; do
  case "$(basename "$deb")" in
    *-dev_*) ;;
    *) cp "$deb" "$work/debs/" ;;
  esac
done
log="$work/mmdebstrap.log"

# Built with Debian's optimisation: the compiler's own record in the debug information.
for ddeb in "$(dirname "$1")"/kiv-dbgsym_*.ddeb; do
  [ -f "$ddeb" ] || continue
  mkdir -p "$work/dbgsym"
  dpkg-deb -x "$ddeb" "$work/dbgsym"
  producers="$(find "$work/dbgsym" -name '*.debug' -exec readelf --debug-dump=info {} + 2>/dev/null | grep -m 20 'DW_AT_producer' || true)"
  if printf '%s' "$producers" | grep -q -- ' -O3' || ! printf '%s' "$producers" | grep -q -- ' -O2'; then
    say "os programas não foram compilados com o -O2 do Debian"; exit 1
  fi
  say "compilado com -O2 (as informações de depuração dizem)"
done

# In the root before it boots, as deploy.md's install line: apt resolves the dependencies and the
# Recommends from the archive. The display manager cannot start in a container (no seat, no
# virtual terminal): it is masked, and the kiosk's X server is Xvfb.
cat >"$work/install.sh" <<'END'
#!/bin/sh
set -eu
cd /srv/kiv/debs
DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o APT::Install-Recommends=true ./*.deb
systemctl mask lightdm.service
systemctl enable kiv-verificacao.service
END

cat >"$work/kiv-verificacao.service" <<'END'
[Unit]
Description=Verificação do quadro num PC da cozinha
After=multi-user.target postgresql.service
Wants=postgresql.service

[Service]
Type=oneshot
ExecStart=/bin/sh -c '/srv/kiv/boot.sh >/srv/kiv/out/log 2>&1; echo $? >/srv/kiv/out/status'
ExecStartPost=/bin/systemctl --no-block poweroff
TimeoutStartSec=20min

[Install]
WantedBy=multi-user.target
END

# As root in the booted PC: the technician's steps, then the kiosk's checks.
cat >"$work/boot.sh" <<'END'
#!/bin/sh
set -eu
fail() {
  echo "FALHOU: $*"
  sleep 3
  unit_state 2>/dev/null || true
  journal -o short-iso 2>/dev/null | tail -n 40 >/srv/kiv/out/journal-fim.log || true
  exit 1
}
ok() { echo "ok: $*"; }
# until(timeout, command...): waits up to timeout seconds for the command to succeed.
until_() { t=$1; shift; while ! "$@" >/dev/null 2>&1; do t=$((t - 1)); [ "$t" -gt 0 ] || return 1; sleep 1; done; }

# deploy.md, "From a fresh Debian 12 to a kiosk"
adduser --disabled-password --gecos "Cozinha" cozinha >/dev/null
uid="$(id -u cozinha)"
timedatectl set-ntp true 2>/dev/null || echo "aviso: timedatectl set-ntp não se aplica num contêiner"
# deploy.md's LightDM lines: the display manager reads them, and the session they name exists.
mkdir -p /etc/lightdm/lightdm.conf.d
printf '[Seat:*]\nautologin-user=cozinha\nautologin-session=kiv-quadro\nxserver-command=X -s 0 -dpms\n' \
  >/etc/lightdm/lightdm.conf.d/50-kiv.conf
lightdm --show-config 2>&1 | grep -q 'autologin-session=kiv-quadro' || fail "o LightDM não lê a entrada automática"
grep -q '^Exec=/usr/bin/kiv-quadro --sessao$' /usr/share/xsessions/kiv-quadro.desktop || fail "falta a sessão kiv-quadro"
ok "o LightDM lê a entrada automática na sessão Quadro de pedidos"

# The store server as deploy.md's section 9 makes it, on this PC's own address: an owner of the
# tables that no board uses, the boards' group with the board's role in it, each signing in
# with its password over TCP (createuser --pwprompt asks on a terminal; here the same in SQL).
until_ 60 runuser -u postgres -- psql -qAtc 'SELECT 1' || fail "o PostgreSQL não iniciou"
hba=/etc/postgresql/15/main/pg_hba.conf
{ printf 'host    kiv       +kiv_quadros  127.0.0.1/32       scram-sha-256\n'
  printf 'host    kiv       kiv_dono      127.0.0.1/32       scram-sha-256\n'
  cat "$hba"; } >"$hba.novo" && cat "$hba.novo" >"$hba" && rm "$hba.novo"
systemctl reload postgresql
runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 -c "CREATE ROLE kiv_dono LOGIN PASSWORD 'Senha-Dono-1'"
runuser -u postgres -- createdb -O kiv_dono -E UTF8 -T template0 --locale=C.UTF-8 kiv
runuser -u postgres -- psql -q -d kiv -c 'REVOKE ALL ON DATABASE kiv FROM PUBLIC'
runuser -u postgres -- psql -q -d kiv -c 'CREATE ROLE kiv_quadros NOLOGIN'
runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 -c "CREATE ROLE cozinha1 LOGIN PASSWORD 'Senha-Verif-1' IN ROLE kiv_quadros"
dono='Provider=PostgreSQL;Server=127.0.0.1;Port=5432;Database=kiv;User ID=kiv_dono;Password=Senha-Dono-1'
conexao='Provider=PostgreSQL;Server=127.0.0.1;Port=5432;Database=kiv;User ID=cozinha1;Password=Senha-Verif-1'

# As the kitchen user (su - cozinha): the default folder first, as a program started by hand
# uses it, then the kiosk's host folder. Nothing of theirs may land under /usr or /etc.
touch /srv/kiv/marca
# Once the user's systemd runs, their runtime folder is theirs, as in a login.
as_cozinha() {
  if [ -d "/run/user/$uid" ]; then set -- XDG_RUNTIME_DIR="/run/user/$uid" "$@"; fi
  runuser -u cozinha -- env -i PATH=/usr/bin:/bin HOME=/home/cozinha LANG=C.UTF-8 "$@"
}
as_cozinha sh -eu <<'SH'
cd "$HOME"
kiv-admin --version
kiv-admin schema
kiv-admin demo-data
kiv-admin parametros
kiv-admin simulate --quantidade 8 --seed 3
xvfb-run -a kiv-host --snapshot "$HOME/quadro.png"
test -s "$HOME/.local/share/kiv/kiv.db"
test -s "$HOME/.local/share/kiv/PARAMETROSKIV.CDS"
test -s "$HOME/quadro.png"
echo "ok: quadro da pasta padrão gravado ($(wc -c <"$HOME/quadro.png") bytes)"
SH
# The owner's folder: the tables (and, on this empty database, the stand-in suite with its demo
# sales), then the grants of the boards' group.
as_cozinha env DONO="$dono" sh -eu <<'SH'
mkdir -p ~/kiv-dono
printf '%s\n' "$DONO" > ~/kiv-dono/KIVCONEXAO.TXT
chmod 600 ~/kiv-dono/KIVCONEXAO.TXT
export KIV_HOST_DIR="$HOME/kiv-dono"
kiv-admin schema
kiv-admin demo-data
kiv-admin simulate --quantidade 8 --seed 5
kiv-admin permissoes --papel kiv_quadros --banco kiv | PGPASSWORD=Senha-Dono-1 psql -q -v ON_ERROR_STOP=1 'host=127.0.0.1 dbname=kiv user=kiv_dono'
SH
# The kitchen's board with its own role, as deploy.md's "Each board" says.
as_cozinha env CONEXAO="$conexao" sh -eu <<'SH'
kiv-admin parametros --pasta ~/kiv --filial 0001 --loja 001 --caixa 001
printf '%s\n' "$CONEXAO" > ~/kiv/KIVCONEXAO.TXT
chmod 600 ~/kiv/KIVCONEXAO.TXT
# its lines name the folders of this root; its verdict is the last
if ! KIV_HOST_DIR=~/kiv kiv-admin verificar >/tmp/verificar.log 2>&1; then cat /tmp/verificar.log; exit 1; fi
tail -n 1 /tmp/verificar.log
SH
ok "pasta do quadro preparada sobre o PostgreSQL, com o papel do quadro e só as permissões dele"
written="$(find /usr /etc -newer /srv/kiv/marca -type f)"
[ -z "$written" ] || fail "os comandos do usuário gravaram fora da pasta dele: $written"

# The user's own systemd, as a login starts it (linger: no login in a container).
loginctl enable-linger cozinha
until_ 60 test -S "/run/user/$uid/systemd/private" || fail "o systemd do usuário não iniciou"
ok "systemd do usuário rodando"

# The X server of the kiosk: its screen kept in a file, read to see the red bar.
mkdir -p /srv/kiv/tela && chown cozinha /srv/kiv/tela
as_cozinha Xvfb :7 -screen 0 1024x768x24 -fbdir /srv/kiv/tela -nolisten tcp >/srv/kiv/out/xvfb.log 2>&1 &
until_ 30 test -S /tmp/.X11-unix/X7 || fail "o Xvfb não iniciou"
screen=/srv/kiv/tela/Xvfb_screen0
# red_pixels: the pixels of the bar's red (#d00000) in the top band of the screen.
red_pixels() {
  header=$(od -An -N4 -tu1 "$screen" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  colors=$(od -An -j76 -N4 -tu1 "$screen" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  od -An -v -tx1 -w4 -j $((header + colors * 12)) -N $((1024 * 4 * 120)) "$screen" | grep -c '^ 00 00 d0' || true
}
bar_shown() { [ "$(red_pixels)" -gt 2000 ]; }
bar_gone() { [ "$(red_pixels)" -lt 100 ]; }
board_window() { as_cozinha env DISPLAY=:7 xdotool search --onlyvisible --name '^Controle de Pedidos$'; }
unit() { as_cozinha systemctl --user show -p "$1" --value kiv-quadro.service; }
unit_state() { as_cozinha systemctl --user show -p ActiveState,Result,ExecMainCode,ExecMainStatus,NRestarts kiv-quadro.service | tr '\n' ' '; echo; }
journal() { as_cozinha journalctl --user -u kiv-quadro.service -o cat --no-pager "$@"; }

# The daily copy's timer, as deploy.md switches it on.
as_cozinha systemctl --user enable --now kiv-copia.timer >/dev/null 2>&1 || fail "o timer kiv-copia não liga"
as_cozinha systemctl --user list-timers kiv-copia.timer | grep -q kiv-copia.timer || fail "o timer kiv-copia não está na lista"
ok "a cópia diária está programada"

# The session's script, as LightDM's session "Quadro de pedidos" would run it.
as_cozinha env DISPLAY=:7 sh -x /usr/bin/kiv-quadro >/srv/kiv/out/quadro.log 2>&1 &
quadro=$!
until_ 60 board_window || fail "o quadro não apareceu na tela"
[ "$(unit ActiveState)" = active ] || fail "a unidade kiv-quadro não está ativa"
ok "o quadro abriu pela unidade do usuário"

pid=$(unit MainPID)
kill -SEGV "$pid"
until_ 60 sh -c "[ \"\$(runuser -u cozinha -- env XDG_RUNTIME_DIR=/run/user/$uid systemctl --user show -p MainPID --value kiv-quadro.service)\" -gt 0 ] && [ \"\$(runuser -u cozinha -- env XDG_RUNTIME_DIR=/run/user/$uid systemctl --user show -p MainPID --value kiv-quadro.service)\" != $pid ]" \
  || fail "a unidade não abriu o quadro de novo depois da queda"
until_ 60 board_window || fail "o quadro não voltou à tela depois da queda"
ok "o quadro voltou depois de uma queda ($(unit NRestarts) reinício)"

until_ 30 bar_gone || fail "a faixa vermelha aparece com o banco no ar"
journal_before=$(journal | wc -l)
systemctl stop postgresql
until_ 90 bar_shown || fail "a faixa vermelha não apareceu com o banco fora do ar"
ok "faixa vermelha na tela com o banco fora do ar"
sleep 35
systemctl start postgresql
until_ 90 bar_gone || fail "a faixa vermelha ficou depois da volta do banco"
ok "a faixa saiu com a volta do banco"
sleep 2
journal | tail -n +$((journal_before + 1)) >/srv/kiv/out/journal-queda.log
lost=$(grep -c 'sem conexão com o banco' /srv/kiv/out/journal-queda.log || true)
back=$(grep -c 'restabelecida' /srv/kiv/out/journal-queda.log || true)
[ "$lost" -eq 1 ] || fail "o diário tem $lost avisos de conexão perdida numa queda (um esperado)"
[ "$back" -eq 1 ] || fail "o diário tem $back avisos de conexão de volta (um esperado)"
journal -p warning | grep -q 'sem conexão com o banco' || fail "a conexão perdida não está no diário como aviso"
! grep -Eq 'Unable to free statement|^FATAL: ' /srv/kiv/out/journal-queda.log || fail "o ruído do Qt ou da libpq está no diário"
! grep -Eq '[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}' /srv/kiv/out/journal-queda.log \
  || fail "as linhas do diário trazem uma segunda data"
ok "o diário tem um aviso da queda e um da volta, sem ruído do Qt"

# Leaving the system: keypad 1 twice; the unit stays stopped, the session script returns 0.
as_cozinha env DISPLAY=:7 xdotool key 87
sleep 1
as_cozinha env DISPLAY=:7 xdotool key 87
code=0
until_ 30 sh -c "! kill -0 $quadro" || fail "kiv-quadro não terminou depois da saída do operador"
wait "$quadro" || code=$?
[ "$code" -eq 0 ] || fail "kiv-quadro terminou com $code"
fim="$(cat "/run/user/$uid/kiv-quadro.fim" 2>/dev/null || true)"
[ "$(unit ActiveState)" = inactive ] && [ "$fim" = "exited 0" ] || fail "a unidade não parou limpa: $(unit ActiveState), $fim"
ok "a saída do operador para a unidade e o kiv-quadro termina com 0"

# The X session "Quadro de pedidos": after the operator leaves, the board opens again.
session="$(sed -n 's/^Exec=//p' /usr/share/xsessions/kiv-quadro.desktop)"
as_cozinha env DISPLAY=:7 $session >/srv/kiv/out/sessao.log 2>&1 &
sessao=$!
until_ 60 board_window || fail "a sessão não abriu o quadro"
pid=$(unit MainPID)
as_cozinha env DISPLAY=:7 xdotool key 87
sleep 1
as_cozinha env DISPLAY=:7 xdotool key 87
until_ 60 sh -c "[ \"\$(runuser -u cozinha -- env XDG_RUNTIME_DIR=/run/user/$uid systemctl --user show -p MainPID --value kiv-quadro.service)\" -gt 0 ] && [ \"\$(runuser -u cozinha -- env XDG_RUNTIME_DIR=/run/user/$uid systemctl --user show -p MainPID --value kiv-quadro.service)\" != $pid ]" \
  || fail "a sessão não abriu o quadro de novo depois da saída do operador"
until_ 60 board_window || fail "o quadro não voltou à tela na sessão"
kill -0 "$sessao" || fail "a sessão terminou"
ok "na sessão Quadro de pedidos o quadro abre de novo depois da saída do operador"
as_cozinha systemctl --user stop kiv-quadro.service
until_ 30 sh -c "! kill -0 $sessao" || fail "a sessão não terminou com a unidade parada pelo técnico"
ok "a unidade parada pelo técnico encerra a sessão"
END
chmod 755 "$work/install.sh" "$work/boot.sh"

say "montando um Debian 12 com mmdebstrap (${sources[*]})"
root="$work/raiz"
if ! mmdebstrap --variant=apt --mode=root --format=directory \
  --include=systemd,systemd-sysv,dbus,libpam-systemd,passwd,adduser,xvfb,xauth,xdotool,postgresql \
  --customize-hook='mkdir -p "$1/srv/kiv/out"' \
  --customize-hook="copy-in $work/debs $work/install.sh $work/boot.sh /srv/kiv" \
  --customize-hook="copy-in $work/kiv-verificacao.service /etc/systemd/system" \
  --customize-hook='chroot "$1" /srv/kiv/install.sh' \
  bookworm "$root" "${sources[@]}" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  say "a montagem da raiz falhou (registro acima)"
  exit 1
fi
grep -E '^Setting up (kiv|libpkg|lightdm|xserver-xorg-core|pulseaudio|sqlite3) ' "$log" >&2 || true

say "iniciando a raiz com systemd-nspawn"
echo kiv-cozinha >"$root/etc/hostname"
# nspawn's own notice about its propagation folder, which it cleans up anyway, is left out.
timeout 25m systemd-nspawn --quiet --register=no --keep-unit --boot --console=pipe --private-network -D "$root" \
  --bind="$work/out:/srv/kiv/out" >"$work/nspawn.log" 2>&1 </dev/null \
  || { grep -v 'propagate' "$work/nspawn.log" >&2 || true; }
cat "$work/out/log" >&2 2>/dev/null || true
status="$(cat "$work/out/status" 2>/dev/null || echo "?")"
if [ "$status" != 0 ]; then
  for f in quadro.log sessao.log journal-fim.log; do
    [ -s "$work/out/$f" ] && { say "--- $f"; tail -n 30 "$work/out/$f" >&2; }
  done
  say "a verificação falhou (estado $status)"
  exit 1
fi
say "verificação aprovada: instalados com as recomendações num Debian 12 limpo, o quiosque volta depois de uma queda, mostra a faixa durante a queda do banco e para limpo"
