# Sourced by the install scripts: apt_install_missing NAME PACKAGE... installs the packages that are not
# installed yet, and does nothing (not even apt-get update) when every one is present. As root it runs
# apt-get itself, as another user through sudo; where there is neither, it says in one line what is
# missing and the command someone with root runs, and fails (status 1).
apt_install_missing() {
  local who="$1"; shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "$who: missing packages: ${missing[*]}; as root run: apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "$who: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
