# The three command-line hosts answer.
for host in sorvan trivola pictor; do
  "$BIN/$host" --version
done
