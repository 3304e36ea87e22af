#!/usr/bin/perl
# The installed copy of a doc: the text of the source tree's, less the "Test"
# column of its tables, which names the project's tests (they are not
# installed, and a reader of the package cannot run them).
#   perl user_doc.pl IN OUT
use strict;
use warnings;
my ($in, $out) = @ARGV;
die "usage: user_doc.pl IN OUT\n" unless defined $out;
open my $from, '<', $in or die "$in: $!\n";
open my $to, '>', "$out.new" or die "$out.new: $!\n";
my $in_test_table = 0;
while (my $line = <$from>) {
  $in_test_table = 1 if $line =~ /^\|.*\| Test \|$/;
  $in_test_table = 0 unless $line =~ /^\|/;
  # A row's last cell: what follows its last "|" but one (a test name holds no "|").
  $line =~ s/\|[^|]*\|$/|/ if $in_test_table;
  print $to $line;
}
close $to or die "$out.new: $!\n";
rename "$out.new", $out or die "$out: $!\n";
