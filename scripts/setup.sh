#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, where it is missing.
#   scripts/setup.sh [PACKAGE...]   the same, and these packages too (as scripts/package.sh
#                                    asks for the tools that check the Debian package)
set -euo pipefail

packages=(cmake ninja-build g++ clang libfuzzer-14-dev libclang-rt-14-dev qt6-base-dev
          qt6-translations-l10n libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core locales
          "$@")
# A locale with a decimal comma, for the test that number texts ignore the
# system's locale (it is skipped where none is installed).
comma_locale=ru_RU.UTF-8

have_comma_locale() {
    locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && have_comma_locale; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    if [ ${#missing[@]} -ne 0 ]; then
        echo "These packages are missing: ${missing[*]}" >&2
        echo "Install them as root, then run this command again:" >&2
        echo "    sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    # Not needed to build: without it one test is skipped with its reason.
    echo "Note: the locale $comma_locale is not installed; to run every test, as root:" >&2
    echo "    echo '$comma_locale UTF-8' >> /etc/locale.gen && locale-gen" >&2
    exit 0
fi
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! have_comma_locale; then
    echo "Generating the locale $comma_locale"
    # Kept in /etc/locale.gen, so that a later locale-gen keeps it too.
    if [ -f /etc/locale.gen ] && grep -q "^# *$comma_locale UTF-8" /etc/locale.gen; then
        sed -i "s/^# *\($comma_locale UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$comma_locale UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$comma_locale UTF-8" >>/etc/locale.gen
    fi
    locale-gen --keep-existing >/dev/null
    have_comma_locale || localedef -i ru_RU -c -f UTF-8 "$comma_locale"
    have_comma_locale || { echo "could not generate the locale $comma_locale" >&2; exit 1; }
fi
