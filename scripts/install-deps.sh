#!/usr/bin/env bash
# Installs every package Orvanta needs to build and test, from Debian's
# archive. Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libace-dev
    qt6-base-dev qt6-declarative-dev libgl-dev
    breeze-icon-theme libqt6svg6  # the windows' pictures and Qt's SVG icon engine
    libpcre2-dev libpugixml-dev libsmbclient-dev libsystemd-dev libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 libxml2-utils crudini coreutils dbus-daemon
    python3-dbusmock systemd systemd-journal-remote samba-common-bin samba
    python3-pyftpdlib python3-aiosmtpd dovecot-pop3d dovecot-imapd dnsmasq
    smbclient iproute2 rsyslog fping
    libssl-dev openssl postfix ejabberd prosody dovecot-core
    gnupg gpgv
    clang
    xvfb twm
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything is installed"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# postfix's installer would otherwise set the machine up as a mail server.
echo "postfix postfix/main_mailer_type select No configuration" | $SUDO debconf-set-selections 2>/dev/null || true
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The samba package starts the system's file server; the tests run their own
# smbd on a private port and config, so a system one only holds port 445.
if dpkg-query -W -f='${Status}' samba 2>/dev/null | grep -q "install ok installed"; then
    for daemon in smbd nmbd samba-ad-dc; do
        if [ -x "/etc/init.d/$daemon" ]; then
            $SUDO "/etc/init.d/$daemon" stop >/dev/null 2>&1 || true
        fi
    done
fi

# rsyslog starts the system's logger; the event-log tests run their own
# rsyslogd on a private socket and file, and a system one would take /dev/log.
if dpkg-query -W -f='${Status}' rsyslog 2>/dev/null | grep -q "install ok installed"; then
    if [ -x /etc/init.d/rsyslog ]; then
        $SUDO /etc/init.d/rsyslog stop >/dev/null 2>&1 || true
    fi
fi
# The mail and XMPP servers start system instances on install; the tests run
# their own on free loopback ports with configs of their own, so the system
# ones would only hold ports 25, 5222 and 5269.
for daemon in postfix ejabberd prosody; do
    if [ -x "/etc/init.d/$daemon" ]; then
        $SUDO "/etc/init.d/$daemon" stop >/dev/null 2>&1 || true
    fi
done
