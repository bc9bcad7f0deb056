# Sourced by the longer stage scripts: `phase NAME` ends the phase under way,
# saying how long it took, and starts NAME; `phase` alone ends it. Lines are
# "== LABEL: NAME" and "== LABEL: NAME took N s", LABEL from phase_label.
phase_name=""
phase_start=$SECONDS
phase() {
  [ -z "$phase_name" ] || echo "== $phase_label: $phase_name took $((SECONDS - phase_start)) s"
  phase_name=${1:-}
  phase_start=$SECONDS
  [ -z "$phase_name" ] || echo "== $phase_label: $phase_name"
}
