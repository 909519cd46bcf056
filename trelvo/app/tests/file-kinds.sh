# Sourced by the end-to-end runs that put something else than a file the
# user may read under a name: a folder, a named pipe, a device (/dev/zero)
# or a file nobody may read, with the reason the programs give for each.
# Root reads any file: run_as runs a program as another user then (the
# caller gives that user its folders with own_work).

file_kinds=(folder pipe device unreadable)
run_as=()
[[ $(id -u) -eq 0 ]] && run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# Gives the folders named to the user run_as runs programs as.
own_work() {
  [[ ${#run_as[@]} -gt 0 ]] && chown -R 65534:65534 "$@"
  return 0
}

# Puts a KIND under PATH, replacing what stands there.
make_kind() {
  rm -rf "$2"
  case "$1" in
    folder) mkdir "$2" ;;
    pipe) mkfifo "$2" ;;
    device) ln -s /dev/zero "$2" ;;
    unreadable) printf 'RIFF' >"$2" && chmod 000 "$2" ;;
  esac
}

# The reason a program's message gives for a KIND.
kind_reason() {
  case "$1" in
    folder) echo "This is a folder, not a file." ;;
    pipe | device) echo "This is a pipe or a device, not a file." ;;
    unreadable) echo "Access is denied." ;;
  esac
}
