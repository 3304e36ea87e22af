#!/usr/bin/perl
# Every question the guide, the README and the manual pages quote (a quoted
# text ending in "?") is one the programs ask, as the screen shows it. The
# questions are read from the string literals of the sources, where a Yes/No
# question holds "( / )" and the screen puts Y and N into its blanks: the docs
# must say "(Y/N)".
#
# A quoted question is split at its placeholders (a lone capital such as X, an
# all-capital word such as NAME, a number, a file name such as tarvo.cfg). A
# question without any must be in one literal; each text between placeholders
# must be the end of one literal, then whole literals, then the start of one,
# as the programs put them together ("Delete menu choice " + letter + ", its"
# + " " + count + " sub-menu" + "s" + ...).
#
#   perl questions_test.pl SOURCE_DIR
use strict;
use warnings;
use File::Find;

my ($source_dir) = @ARGV;
die "usage: questions_test.pl SOURCE_DIR\n" unless defined $source_dir;

my @literals;
find({ no_chdir => 1, wanted => sub {
  return unless /\.(?:cpp|h)$/;
  open my $fh, '<', $_ or die "$_: $!";
  local $/;
  my $text = <$fh>;
  $text =~ s{^\s*//.*$}{}mg;    # comments quote questions too; only code counts
  while ($text =~ /"((?:[^"\\\n]|\\.)*)"/g) {
    (my $literal = $1) =~ s/\\(.)/$1/g;
    $literal =~ s/\( \/ \)/(Y\/N)/g;    # as the screen shows it
    push @literals, $literal;
  }
}}, "$source_dir/src");
my $all = join "\n", @literals;
die "no Yes/No question found in the sources: has their form changed?\n" unless $all =~ /\(Y\/N\)/;

my $placeholder = qr/(?:\b[A-Z]\b|\b[A-Z]{2,}\b|\b\d+\b|\b[A-Za-z0-9_]+\.[A-Za-z]{3}\b)/;
my %whole = map { $_ => 1 } @literals;
sub in_a_literal { my ($text) = @_; return grep { index($_, $text) >= 0 } @literals; }
sub ends_a_literal { my ($text) = @_; return grep { length($_) >= length($text) && substr($_, -length($text)) eq $text } @literals; }
sub starts_a_literal { my ($text) = @_; return grep { index($_, $text) == 0 } @literals; }
# True when the text is the end of a literal, whole literals, and the start of
# one (or lies inside a single literal).
sub made_of_literals {
  my ($text) = @_;
  return 1 if in_a_literal($text);
  my $n = length $text;
  my @reach = (0) x ($n + 1);    # $reach[$i]: the text up to $i is the end of a literal and whole literals
  for my $i (1 .. $n - 1) { $reach[$i] = 1 if ends_a_literal(substr($text, 0, $i)); }
  for my $i (1 .. $n - 1) {
    next unless $reach[$i];
    return 1 if starts_a_literal(substr($text, $i));
    for my $j ($i + 1 .. $n - 1) { $reach[$j] = 1 if $whole{substr($text, $i, $j - $i)}; }
  }
  return 0;
}

my @docs;
find({ no_chdir => 1, wanted => sub { push @docs, $_ if /\.md$/ || m{/man/[^/]+\.[1-8]$} } }, "$source_dir/docs", "$source_dir/man");
push @docs, "$source_dir/README.md";

my ($checked, $wrong) = (0, 0);
for my $doc (sort @docs) {
  open my $fh, '<', $doc or die "$doc: $!";
  my $text = do { local $/; <$fh> };
  close $fh;
  {
    # A quoted question may go on over a line end of the text.
    while ($text =~ /(?:"|\xe2\x80\x9c)([^"\n]*(?:\n[^"\n]+)?\?)(?:"|\xe2\x80\x9d)/g) {
      (my $question = $1) =~ s/\s*\n\s*/ /g;
      my $line_no = 1 + (() = substr($text, 0, $-[0]) =~ /\n/g);
      $checked++;
      my $where = "$doc:$line_no: \"$question\"";
      if ($question =~ /\( \/ \)/) {
        print "$where: the screen shows (Y/N) in the blanks of ( / )\n";
        $wrong++;
        next;
      }
      # (Y/N) is the question's own text, not two placeholders.
      my @parts = map { s/\x01/(Y\/N)/gr } split /$placeholder/, $question =~ s/\(Y\/N\)/\x01/gr, -1;
      my @missing;
      if (@parts == 1) {
        push @missing, "the question" unless in_a_literal($question);
      } else {
        push @missing, map { "\"$_\"" } grep { length && !made_of_literals($_) } @parts;
      }
      next unless @missing;
      print "$where: not a question of the programs (", join(", ", @missing), " is not made of the strings of src/)\n";
      $wrong++;
    }
  }
}
die "no quoted question found in the docs: has their form changed?\n" if $checked < 5;
print "$checked quoted questions checked\n";
exit($wrong ? 1 : 0);
