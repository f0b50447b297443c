"""What velkorin's Python tools share: the result-file reader with the
report's figure rule (result_file, figure_rule), the command-line habits
(cli), and the writer of output files by the family's one rule (outfile)."""
