#!/bin/sh
# Starts Larkspan POS installed under /opt/larkspan-pos. Its folder there is not writable, so the
# shop's data (pos.db, product_images, receipts, ...) lives in the user's data folder instead,
# unless LARKSPAN_POS_HOME already names another folder. The program creates the folder.
set -eu
if [ -z "${LARKSPAN_POS_HOME:-}" ]; then
    data_home="${XDG_DATA_HOME:-}"
    # A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directories say.
    case "$data_home" in
        /*) ;;
        *)
            if [ -z "${HOME:-}" ]; then
                echo "larkspan-pos: neither HOME nor XDG_DATA_HOME is set; set LARKSPAN_POS_HOME to the folder for the shop's data" >&2
                exit 1
            fi
            data_home="$HOME/.local/share"
            ;;
    esac
    LARKSPAN_POS_HOME="$data_home/larkspan-pos"
fi
export LARKSPAN_POS_HOME
exec /opt/larkspan-pos/bin/larkspan-pos "$@"
