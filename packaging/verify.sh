#!/usr/bin/env bash
# verify.sh PACKAGE.deb...: the packages on a fresh Debian 12, as a kitchen PC gets them. Builds a
# minimal root with mmdebstrap from the Debian archive this machine installs from, installs the
# packages there with apt (so their dependencies resolve from the archive), and as a normal user
# prepares the store in the default folder and writes a picture of the board under xvfb-run.
# ./kiv package --verify runs it after making the packages.
set -euo pipefail

say() { printf 'kiv: %s\n' "$*" >&2; }
[ $# -gt 0 ] || { echo "uso: verify.sh PACOTE.deb..." >&2; exit 2; }
command -v mmdebstrap >/dev/null || { say "falta o mmdebstrap (apt-get install mmdebstrap)"; exit 1; }
[ "$(id -u)" -eq 0 ] || { say "a verificação monta a raiz como root"; exit 1; }

# The same archive as apt's: every active source file of this machine.
sources=()
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || { say "não há fontes do apt em /etc/apt/sources.list*"; exit 1; }

work="$(mktemp -d /tmp/kiv-verify.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/debs"
cp "$@" "$work/debs/"
log="$work/mmdebstrap.log"

# Inside the root, as root: the kitchen PC's own steps. apt-get install ./*.deb resolves the
# dependencies from the archive (the recommended ones are only resolved, to keep the root
# small); then the kitchen user's commands, which must write nothing under /usr or /etc.
cat >"$work/root.sh" <<'END'
#!/bin/sh
set -eu
cd /
apt-get install -s -q ./tmp/kiv/debs/*.deb >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./tmp/kiv/debs/*.deb
useradd -m -s /bin/sh cozinha
touch /tmp/kiv/marca
runuser -u cozinha -- env -i PATH=/usr/bin:/bin HOME=/home/cozinha LANG=C.UTF-8 /tmp/kiv/user.sh
written="$(find /usr /etc -newer /tmp/kiv/marca -type f)"
[ -z "$written" ] || { echo "gravado fora da pasta do usuário: $written" >&2; exit 1; }
END
# As the kitchen user: no KIV_HOST_DIR, so the programs use their default folder.
cat >"$work/user.sh" <<'END'
#!/bin/sh
set -eu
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
echo "verificação: quadro gravado em $HOME/quadro.png ($(wc -c <"$HOME/quadro.png") bytes)"
END
chmod 755 "$work/root.sh" "$work/user.sh"

say "montando um Debian 12 mínimo com mmdebstrap (${sources[*]})"
if ! mmdebstrap --variant=apt --mode=root --format=null --include=passwd,xvfb,xauth \
  --customize-hook='mkdir -p "$1/tmp/kiv"' \
  --customize-hook="copy-in $work/debs $work/root.sh $work/user.sh /tmp/kiv" \
  --customize-hook='chroot "$1" /tmp/kiv/root.sh' \
  bookworm /dev/null "${sources[@]}" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  say "a verificação falhou (registro acima)"
  exit 1
fi
grep -E '^(kiv-admin [0-9]|verificação|Setting up (kiv|libpkg))' "$log" >&2 || true
say "verificação aprovada: os pacotes instalam num Debian 12 limpo e o quadro abre"
