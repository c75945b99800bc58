# Sourced by the set-up scripts: installs Debian packages where they are
# missing, and the Spanish locale the tool and Wine run in. Runs as root, or
# through sudo when available.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  if [ "${#missing[@]}" -gt 0 ] || [ -n "${force_update:-}" ]; then
    echo "Instalando: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

# A Spanish locale, as a school's office runs the tool: decimal comma, Spanish
# dates; Wine takes the user's locale from LANG and LC_ALL.
ensure_spanish_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
    as_root sed -i 's/^# *\(es_ES.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'es_ES.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  fi
}
