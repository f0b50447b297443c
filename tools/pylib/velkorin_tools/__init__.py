"""What velkorin's Python tools share: the result-file reader with the
report's figure rule (result_file, figure_rule), and the command-line habits
(cli)."""
