#!/usr/bin/env bash
# Installs what is missing, builds the game for the browser into build-web/ (the libraries from
# Debian's source packages first, cached in build-web/deps/) and serves it on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")"
usage() {
    echo "usage: ./web.sh [--build] [--port N]"
    echo "  --build    build only, do not serve"
    echo "  --port N   serve on 127.0.0.1:N (default 8000)"
}
serve=1
port=8000
while [ $# -gt 0 ]; do
    case $1 in
        --build) serve=0 ;;
        --port)
            [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] ||
                { echo "web.sh: --port takes a number from 1 to 65535" >&2; exit 2; }
            port=$2
            shift ;;
        -h | --help) usage; exit 0 ;;
        *) echo "web.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
tools/install-web-deps
tools/web-build
[ $serve -eq 1 ] || exit 0
exec node tools/web-serve.mjs "$port"
