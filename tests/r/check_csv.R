# The CSV file's figures against R's own: for an 819 x 20 job and a 300-row
# job of small counts, p_holm and q_bh against p.adjust of the p-values of the
# rows that have one, min_expected, cells_below_5 and effect_w against
# chisq.test's expected frequencies and statistic, all within a relative
# 1e-12; and for 20 small rows, p_simulated of --simulate 100000 against
# chisq.test(simulate.p.value = TRUE, B = 100000), within four standard errors
# of the difference of two estimates. Every table and seed is fixed.
#
# Usage: Rscript tests/r/check_csv.R PROGRAM
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1) stop("usage: Rscript check_csv.R PROGRAM")
program <- normalizePath(args[1])
work <- tempfile("peltovar-r-")
dir.create(work)
failures <- 0

check <- function(ok, what) {
  if (!isTRUE(ok)) {
    cat("FAIL:", what, "\n")
    failures <<- failures + 1
  }
}

# Within a relative `tolerance` of R's value, NA where R has NA.
same <- function(ours, r, tolerance = 1e-12) {
  both <- !is.na(r)
  all(is.na(ours) == is.na(r)) &&
    all(abs(ours[both] - r[both]) <= tolerance * abs(r[both]))
}

# Runs the job of `table` (a matrix of counts) against the frequencies
# `distribution` from a data file, with `options` before --csv, and returns
# the CSV file as read back, every flag column as text.
run_job <- function(name, table, distribution, options = character()) {
  dir <- file.path(work, name)
  dir.create(dir)
  writeLines(apply(table, 1, paste, collapse = " "), file.path(dir, "TABLE.DAT"))
  answers <- c(name, "1", "TABLE.DAT", "JOB.LST",
               paste(nrow(table), ncol(table)), "0", "",
               paste(distribution, collapse = " "))
  writeLines(answers, file.path(dir, "job.ans"))
  old <- setwd(dir)
  on.exit(setwd(old))
  status <- system2(program, c(options, "--csv", "rows.csv"), stdin = "job.ans",
                    stdout = FALSE, stderr = "errors.txt")
  check(status == 0, paste(name, ": exit status", status))
  flags <- c("flag", paste0("residual_flag_", seq_len(ncol(table))))
  read.csv("rows.csv", colClasses = setNames(rep("character", length(flags)), flags))
}

# The checks of one job's adjusted p-values and row figures.
check_figures <- function(name, table, distribution, rows) {
  check(nrow(rows) == nrow(table), paste(name, ": a line for every row"))
  p <- distribution / sum(distribution)
  testable <- rep(FALSE, nrow(table))
  pValues <- rep(NA_real_, nrow(table))
  for (i in seq_len(nrow(table))) {
    x <- table[i, ]
    n <- sum(x)
    expected <- n * p
    if (!all(expected > 0)) {
      # No p-value: chisq.test gives no expected frequencies; n p does.
      check(rows$min_expected[i] == min(expected), paste(name, "row", i, ": min_expected"))
      check(rows$cells_below_5[i] == sum(expected < 5), paste(name, "row", i, ": cells_below_5"))
    } else {
      testable[i] <- TRUE
      test <- suppressWarnings(chisq.test(x, p = p))
      check(same(rows$min_expected[i], min(test$expected)), paste(name, "row", i, ": min_expected"))
      check(rows$cells_below_5[i] == sum(test$expected < 5),
            paste(name, "row", i, ": cells_below_5"))
      check(same(rows$effect_w[i], sqrt(unname(test$statistic) / n)),
            paste(name, "row", i, ": effect_w"))
      check(same(rows$chi_square[i], unname(test$statistic)), paste(name, "row", i, ": chi_square"))
      pValues[i] <- rows$p_value[i]
    }
  }
  check(same(rows$p_holm, p.adjust(pValues, "holm")), paste(name, ": p_holm"))
  check(same(rows$q_bh, p.adjust(pValues, "BH")), paste(name, ": q_bh"))
  cat(name, ":", nrow(rows), "rows,", sum(testable), "with a p-value,",
      sum(rows$cells_below_5 > 0 & testable), "with expected frequencies below 5\n")
}

set.seed(20270104)

# 819 rows of 20 columns, frequencies 0 to 999, against 20 frequencies.
wide <- matrix(sample(0:999, 819 * 20, replace = TRUE), nrow = 819)
wideDistribution <- sample(1:60, 20, replace = TRUE)
check_figures("wide", wide, wideDistribution, run_job("wide", wide, wideDistribution))

# 300 rows of 5 columns of small counts, with rows of zeros among them.
small <- matrix(rpois(300 * 5, lambda = rep(c(0.4, 1, 2, 3, 6), each = 300)), nrow = 300)
small[c(17, 181, 299), ] <- 0
smallDistribution <- c(1, 2, 3, 5, 9)
smallRows <- run_job("small", small, smallDistribution)
check_figures("small", small, smallDistribution, smallRows)
check(sum(smallRows$cells_below_5 > 0) > 100, "small: many rows with expected frequencies below 5")

# 20 small rows of 4 columns, each against R's own Monte Carlo p-value.
B <- 100000L
few <- matrix(rpois(20 * 4, lambda = rep(c(1, 2, 4, 6), each = 20)), nrow = 20)
few[few[, 1] + few[, 2] + few[, 3] + few[, 4] == 0, 4] <- 1
fewDistribution <- c(1, 2, 3, 4)
fewRows <- run_job("simulated", few, fewDistribution, c("--simulate", B, "--seed", "20270104"))
check(nrow(fewRows) == 20, "simulated: a line for every row")
p <- fewDistribution / sum(fewDistribution)
for (i in seq_len(nrow(few))) {
  r <- suppressWarnings(chisq.test(few[i, ], p = p, simulate.p.value = TRUE, B = B))$p.value
  ours <- fewRows$p_simulated[i]
  estimate <- (ours + r) / 2
  limit <- 4 * sqrt(2) * sqrt(estimate * (1 - estimate) / B)
  check(abs(ours - r) <= limit,
        sprintf("simulated row %d: p_simulated %.6g, R %.6g, limit %.3g", i, ours, r, limit))
}
cat("simulated: 20 rows against chisq.test(simulate.p.value = TRUE, B = 100000)\n")

unlink(work, recursive = TRUE)
if (failures > 0) {
  cat(failures, "checks failed\n")
  quit(status = 1)
}
cat("check_csv.R: every figure agrees with R's\n")
