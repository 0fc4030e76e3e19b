#!/usr/bin/env perl
# The pages cannot drift from the tree and the programs:
#   pages_test.pl links SOURCE_DIR
#     every relative link of README.md, docs/*.md and bench/README.md leads
#     to a file that exists, and an #anchor to a heading of that page;
#   pages_test.pl commands SOURCE_DIR BUILD_DIR
#     every ```console block of them runs: each "$ " line in a scratch
#     folder of its own block (build -> BUILD_DIR, examples -> the tree's),
#     with exit code 0 and the lines shown under it in its output, in order.
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));
use File::Basename qw(dirname);
use File::Spec;
use File::Temp qw(tempdir);

my ($mode, $src, $build) = @ARGV;
die "usage: pages_test.pl links|commands SOURCE_DIR [BUILD_DIR]\n"
  unless defined $src && ($mode eq 'links' || ($mode eq 'commands' && defined $build));

my @pages = ('README.md', (map { File::Spec->abs2rel($_, $src) } sort glob("$src/docs/*.md")), 'bench/README.md');
my $failures = 0;
sub fail { print "FAIL: $_[0]\n"; $failures++; }

sub read_lines {
  my ($path) = @_;
  open(my $fh, '<', $path) or return;
  my @lines = <$fh>;
  chomp @lines;
  return @lines;
}

# Lines outside fenced blocks, with their numbers; the blocks themselves
# as [info, indent, first line number, lines].
sub split_page {
  my @lines = @_;
  my (@text, @blocks, $open);
  for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    if ($open) {
      if ($line =~ /^\s*```\s*$/) { push @blocks, $open; undef $open; next; }
      push @{ $open->[3] }, $line;
    } elsif ($line =~ /^(\s*)```\s*(\S*)/) {
      $open = [$2, length $1, $i + 2, []];
    } else {
      push @text, [$i + 1, $line];
    }
  }
  return (\@text, \@blocks);
}

# The anchors a heading gets where the pages are read: lower case, every
# character but letters, digits, blank, - and _ left out, blanks as -, a
# second heading of the same anchor with -1 behind it.
my %anchor_cache;
sub anchors_of {
  my ($path) = @_;
  return $anchor_cache{$path} if $anchor_cache{$path};
  my ($text) = split_page(read_lines($path));
  my (%anchors, %seen);
  for my $entry (@$text) {
    next unless $entry->[1] =~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
    my $slug = lc $1;
    $slug =~ s/[^\p{L}\p{N} _-]//g;
    $slug =~ s/ /-/g;
    my $n = $seen{$slug}++;
    $anchors{$n ? "$slug-$n" : $slug} = 1;
  }
  return $anchor_cache{$path} = \%anchors;
}

sub check_links {
  my $links = 0;
  for my $page (@pages) {
    my $path = "$src/$page";
    my @lines = read_lines($path) or do { fail("$page is missing"); next; };
    my ($text) = split_page(@lines);
    for my $entry (@$text) {
      my ($number, $line) = @$entry;
      $line =~ s/`[^`]*`//g;  # code spans hold no links
      while ($line =~ /\]\(([^)\s]+)\)/g) {
        my $target = $1;
        next if $target =~ m{^[a-z][a-z0-9+.-]*:}i;  # https:, mailto:
        $links++;
        my ($file, $anchor) = split /#/, $target, 2;
        my $to = $file eq '' ? $path : File::Spec->catfile(dirname($path), $file);
        if (!-e $to) { fail("$page:$number: $target leads nowhere"); next; }
        next unless defined $anchor;
        if ($to !~ /\.md$/ || -d $to) { fail("$page:$number: $target: an anchor into no page"); next; }
        fail("$page:$number: $target: no heading of that anchor in $file") unless anchors_of($to)->{$anchor};
      }
    }
  }
  fail("no relative link found at all") unless $links;
  print "$links links checked\n";
}

sub run_block {
  my ($page, $block) = @_;
  my ($info, $indent, $first, $lines) = @$block;
  my $dir = tempdir("pivara-pages-XXXXXX", TMPDIR => 1, CLEANUP => 1);
  symlink(File::Spec->rel2abs($build), "$dir/build") or die "symlink: $!";
  symlink(File::Spec->rel2abs("$src/examples"), "$dir/examples") or die "symlink: $!";
  my @commands;
  for my $i (0 .. $#$lines) {
    my $line = $lines->[$i] =~ s/^ {0,$indent}//r;
    if ($line =~ /^\$ (.*)$/) {
      push @commands, [$first + $i, $1, []];
    } elsif (@commands) {
      push @{ $commands[-1][2] }, $line unless $line =~ /^\s*$/;
    } else {
      fail("$page:" . ($first + $i) . ": a console block starts with a line that is no command");
    }
  }
  fail("$page:$first: a console block without a command") unless @commands;
  for my $command (@commands) {
    my ($number, $line, $expected) = @$command;
    my $output = do {
      local $ENV{TERM} = 'dumb';
      my $quoted = $line =~ s/'/'\\''/gr;
      `cd '$dir' && timeout 120 bash -c '$quoted' </dev/null 2>&1`;
    };
    my $status = $? >> 8;
    if ($status != 0) {
      fail("$page:$number: \$ $line ended with exit code $status:\n$output");
      next;
    }
    my @got = split /\n/, $output;
    my $at = 0;
    for my $want (@$expected) {
      $at++ while $at < @got && ($got[$at] =~ s/\s+$//r) ne ($want =~ s/\s+$//r);
      if ($at >= @got) { fail("$page:$number: \$ $line did not print \"$want\" (in that order):\n$output"); last; }
      $at++;
    }
  }
  return scalar @commands;
}

sub check_commands {
  my $commands = 0;
  for my $page (@pages) {
    my (undef, $blocks) = split_page(read_lines("$src/$page"));
    $commands += run_block($page, $_) for grep { $_->[0] eq 'console' } @$blocks;
  }
  fail("no console block found at all") unless $commands;
  print "$commands commands run\n";
}

$mode eq 'links' ? check_links() : check_commands();
exit($failures ? 1 : 0);
