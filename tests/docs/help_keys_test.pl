#!/usr/bin/perl
# Every key that a help window of the programs names must be in the key tables
# of that program's manual page. The keys are read from the sources, so a key
# added to a help window fails this test until the page has it too.
#
#   perl help_keys_test.pl SOURCE_DIR MAN_DIR
#
# A help source is a .cpp file under src/ with a help window in it (its name
# holds "help", or it has a "Press any key" line). Its key lines are string
# literals of the form "KEYS   - what they do" or "KEYS        what they do",
# where KEYS is made only of key names.
use strict;
use warnings;
use File::Find;

my ($source_dir, $man_dir) = @ARGV;
die "usage: help_keys_test.pl SOURCE_DIR MAN_DIR\n" unless defined $man_dir;

# Which page documents the keys of which part of the sources.
sub page_for {
  my ($file) = @_;
  return 'tarvo2.1' if $file =~ m{/src/setup/};
  return 'tarvo.1' if $file =~ m{/src/shell/};
  return 'tarvo3.1';
}

my %glyph = ("\\x18" => 'Up', "\\x19" => 'Down', "\\x1B" => 'Left', "\\x1b" => 'Left', "\\x1A" => 'Right', "\\x1a" => 'Right');
my $word = qr/(?:Home|End|Enter|Tab|Esc|Escape|Insert|Ins|Delete|Del|Backspace|Up|Down|Left|Right|Arrow|Arrows|Shift\+Tab|Ctrl|Space|Bar|F\d{1,2}|'[A-Z]'|[A-Z]|[A-Z]-[A-Z]|\\x1[89ABab])/;

# The key names of one key column, as a list.
sub key_names {
  my ($keys) = @_;
  my @names;
  my @tokens = grep { length } split m{[\s/,]+}, $keys;
  for (my $i = 0; $i < @tokens; $i++) {
    my $t = $tokens[$i];
    next if $t =~ /^Arrows?$/;           # "Left/Right Arrow": the arrow is in the word before
    next if $t eq 'Bar';
    if ($t eq 'Ctrl' && $i + 1 < @tokens) { push @names, "Ctrl+$tokens[++$i]"; next; }
    if ($t eq 'Space') { push @names, 'Space Bar'; next; }
    $t =~ s/^'(.)'$/$1/;
    $t = $glyph{$t} if exists $glyph{$t};
    push @names, $t;
  }
  return @names;
}

my @sources;
find({ no_chdir => 1, wanted => sub {
  my $path = $File::Find::name;
  return unless $path =~ /\.cpp$/ && $path !~ /_test\.cpp$/;
  my ($base) = $path =~ m{([^/]+)$};
  open my $fh, '<', $path or die "$path: $!";
  local $/;
  my $text = <$fh>;
  push @sources, [$path, $text] if $base =~ /help/i || $text =~ /Press any key/i;
}}, "$source_dir/src");

my %wanted;    # page => { key => "file: line" }
for my $source (@sources) {
  my ($path, $text) = @$source;
  my $line_no = 0;
  for my $line (split /\n/, $text) {
    $line_no++;
    while ($line =~ /"((?:[^"\\]|\\.)*)"/g) {
      my $literal = $1;
      next unless $literal =~ /^(\S.*?)(?:\s+-\s|\s{3,})\S/;
      my $keys = $1;
      my @tokens = grep { length } split m{[\s/,]+}, $keys;
      next unless @tokens && !grep { !/^$word$/ } @tokens;
      next if @tokens == 1 && $tokens[0] =~ /^[A-Z]$/;   # a lone capital is a word of prose
      $wanted{page_for($path)}{$_} //= "$path:$line_no" for key_names($keys);
    }
  }
}

# The key column of a page: the first cell of every row of its key tables.
sub key_cells {
  my ($page) = @_;
  open my $fh, '<', "$man_dir/$page" or die "$man_dir/$page: $!";
  my @cells;
  my $in_keys = 0;
  while (<$fh>) {
    $in_keys = /^\.Sh KEYS/ ? 1 : 0 if /^\.Sh /;
    next unless $in_keys && /^\.It (.*)/;
    my $cell = (split / Ta /, $1)[0];
    $cell =~ s/\b(?:Sy|Li|Cm|Ic|Ql|Dq|Xr|Ns)\b//g;
    push @cells, $cell;
  }
  return @cells;
}

sub page_has {
  my ($cells, $key) = @_;
  my $pattern = $key eq 'A-T' ? qr/\bA (?:to|-) T\b/ : $key =~ /^[A-Z]$/ ? qr/(?:^|[\s,])\Q$key\E(?:$|[\s,])/ : qr/\b\Q$key\E\b/i;
  $pattern = qr/\bEsc(?:ape)?\b/ if $key =~ /^Esc/;
  return grep { /$pattern/ } @$cells;
}

if ($ENV{VERBOSE}) { for my $p (sort keys %wanted) { print "$p: ", join(", ", sort keys %{$wanted{$p}}), "\n" } }
my $missing = 0;
my $checked = 0;
for my $page (sort keys %wanted) {
  my @cells = key_cells($page);
  die "$page has no key table under KEYS\n" unless @cells;
  for my $key (sort keys %{$wanted{$page}}) {
    $checked++;
    next if page_has(\@cells, $key);
    print "$page does not name the key \"$key\" (help text at $wanted{$page}{$key})\n";
    $missing++;
  }
}
die "no key lines found in the help sources: has their form changed?\n" if $checked < 10;
print "$checked keys of ", scalar(@sources), " help sources checked\n";
exit($missing ? 1 : 0);
