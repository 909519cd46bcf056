#!/bin/sh
# The record bench must fail, naming the copies, when one reference copy's
# flush to the disk fails, instead of printing a ratio: a "sync" first on
# PATH fails for copy 0 and copies 10 to 19.
bench="$1"
fake=$(mktemp -d) || exit 1
trap 'rm -rf "$fake"' EXIT
real=$(command -v sync) || exit 1
cat > "$fake/sync" <<EOS
#!/bin/sh
case "\$*" in *copy0.wav*|*copy1[0-9].wav*) exit 1;; esac
exec "$real" "\$@"
EOS
chmod +x "$fake/sync"
out=$(PATH="$fake:$PATH" BENCH_SECONDS=5 "$bench" 2>&1) && { echo "the bench passed with a failed copy: $out"; exit 1; }
case "$out" in
  *"a sox copy failed"*) ;;
  *) echo "the bench did not name the failed copy: $out"; exit 1;;
esac
case "$out" in
  *"ratio"*"vs-24-sox-copies"*|*"vs-24-sox-copies"*"ratio"*) echo "the bench printed a ratio: $out"; exit 1;;
esac
exit 0
