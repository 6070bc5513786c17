// The expected explanations, shared by the describe and diagnose tables and
// the check of docs/cron-format.html: every example on that page must be in
// one of these tables.
#pragma once

#include <ostream>
#include <string_view>

namespace explain_cases {

// One row of either table: an expression and what is expected to be said of it. It is an aggregate
// filled by position, and since its three members share one type, values given in the wrong order
// still compile. The views own nothing; they point at string literals, which live as long as the
// program, and that lets both tables be constexpr. A row made at run time would have to keep its
// strings alive itself.
struct Case {
  std::string_view expression;
  // The whole message. In a diagnosis it includes the closing "did you mean '...'?", and the
  // expression quoted there is repeated alone as the suggestion, so the two must be changed
  // together: '0 0 12 ? * 7' has '0 0 12 ? * SUN' in both. Long texts are split into adjacent
  // literals, which the compiler joins; a comma lost before the suggestion would join that on too
  // and still compile, leaving the suggestion empty. In a description Sunday comes last although
  // its number is 0: SUN/2 gives 0, 2, 4 and 6, told as Tuesdays, Thursdays, Saturdays and
  // Sundays.
  std::string_view text;
  // Diagnoses only: the text offered instead, empty when none is.
  std::string_view suggestion = {};
};

// GoogleTest finds this hook by argument-dependent lookup, so it has to stay in the namespace of
// Case with this signature; without it a failing row would be shown as a dump of the object's
// bytes. The expression alone names the row, and the quotes make an empty one, or one with blanks
// at its ends, visible. It is inline because the header is shared, and a second definition would
// otherwise break the link.
inline void PrintTo(const Case& c, std::ostream* os) { *os << "'" << c.expression << "'"; }

// Valid expressions and their descriptions.
inline constexpr Case kDescribed[] = {
    // The editor's presets.
    {"0 0 12 1/2 * ?", "At 12:00 every 2nd day of the month from the 1st"},
    {"0 0 12 * * MON-FRI", "At 12:00, Monday to Friday"},
    {"0 0 22 * * ?", "At 22:00 every day"},
    {"0 30 8 * * ?", "At 08:30 every day"},
    {"0 0 * * * ?", "Every hour"},
    {"0 * * * * ?", "Every minute"},
    {"* * * * * ?", "Every second"},
    {"0 0 */12 ? * *", "Every 12 hours"},
    // The benchmark's other expressions.
    {"0 0 0 29 2 ?", "At 00:00 on 29 February (in leap years only)"},
    {"0 0 0 31 * ?", "At 00:00 on the 31st of January, March, May, July, August, October and December"},
    {"59 59 23 * * ?", "At 23:59:59 every day"},
    {"0 15,45 9-17 * * MON-FRI", "Every 30 minutes from 09:15 to 17:45, Monday to Friday"},
    {"*/5 * * * * ?", "Every 5 seconds"},
    {"0 0 0 1 1 ?", "At 00:00 on 1 January"},
    // The page's other examples.
    {"0 0 12 15 * ?", "At 12:00 on the 15th of every month"},
    {"0 0 12 ? * MON", "At 12:00 on Mondays"},
    {"0 0 0 30,31 4 ?", "At 00:00 on 30 April"},
    {"0 0 0 1 * ?", "At 00:00 on the 1st of every month"},
    {"0 0 0 ? * 0", "At 00:00 on Sundays"},
    {"0 0 0 * * ?", "At 00:00 every day"},
    {"@yearly", "At 00:00 on 1 January"},
    {"@annually", "At 00:00 on 1 January"},
    {"@monthly", "At 00:00 on the 1st of every month"},
    {"@weekly", "At 00:00 on Sundays"},
    {"@daily", "At 00:00 every day"},
    {"@hourly", "Every hour"},
    {"0 */15 * * * ?", "Every 15 minutes"},
    {"30 0 7 ? * SAT-SUN", "At 07:00:30 on Saturdays and Sundays"},
    {"0 0 9-17 * * MON-FRI", "Every hour from 09:00 to 17:00, Monday to Friday"},
    {"0 0 22-2 * * ?", "Every hour from 22:00 to 02:00, across midnight"},
    {"0 0 18 1 NOV-FEB ?", "At 18:00 on the 1st of each month from November to February"},
    {"0,30 * * * * ?", "Every 30 seconds"},
    {"0 23 * * * ?", "At minute 23 of every hour"},
    {"0 0 23 * * ?", "At 23:00 every day"},
    {"* 0 * * * ?", "Every second of minute 0, every hour"},
    {"0 30 8 * * MON-FRI", "At 08:30, Monday to Friday"},
    // Seconds, minutes and hours on their own and together.
    {"*/10 * * * * ?", "Every 10 seconds"},
    {"30 * * * * ?", "At second 30 of every minute"},
    {"3/7 * * * * ?", "At seconds 3, 10, 17, 24, 31, 38, 45, 52 and 59 of every minute"},
    {"*/7 * * * * ?", "At seconds 0, 7, 14, 21, 28, 35, 42, 49 and 56 of every minute"},
    {"0 5/20 * * * ?", "Every 20 minutes from minute 5"},
    {"* */15 * * * ?", "Every second of every 15 minutes"},
    {"* * 9-17 * * ?", "Every second from 09:00:00 to 17:59:59"},
    {"0 * 9-17 * * MON-FRI", "Every minute from 09:00 to 17:59, Monday to Friday"},
    {"0 0 1/2 * * ?", "Every 2 hours from 01:00 to 23:00"},
    {"0 0 8,20 * * ?", "At 08:00 and 20:00 every day"},
    {"0 30 */6 * * ?", "At 00:30, 06:30, 12:30 and 18:30 every day"},
    // Wrap-around runs read as one span only where nothing larger cuts them.
    {"50-10 * * * * ?", "Every second from second 50 to second 10 of the next minute"},
    {"50-10 0 12 * * ?", "Every second from 12:00:00 to 12:00:10 and from 12:00:50 to 12:00:59"},
    {"0 0 22-2 ? * MON", "Every hour from 00:00 to 02:00 and from 22:00 to 23:00 on Mondays"},
    {"0,59 * * * * ?", "At seconds 0 and 59 of every minute"},
    {"0 0 12 ? * FRI-MON", "At 12:00, Friday to Monday"},
    {"0 0 12 ? * SUN/2", "At 12:00 on Tuesdays, Thursdays, Saturdays and Sundays"},
    {"0 0 12 ? * MON,WED,FRI", "At 12:00 on Mondays, Wednesdays and Fridays"},
    {"0 0 12 ? 1,12 *", "At 12:00 every day in January and December"},
    // Months beside weekdays and days of the month.
    {"0 0 12 * 3 ?", "At 12:00 every day in March"},
    {"0 0 12 * jan mon-fri", "At 12:00, Monday to Friday in January"},
    {"0 0 12 ? */3 MON-FRI", "At 12:00, Monday to Friday in January, April, July and October"},
    {"* * * ? NOV-FEB *", "Every second from November to February"},
    {"0 0 12 15 3,6 ?", "At 12:00 on the 15th of March and June"},
    // Days of the month: lists, runs, progressions, ordinals, dates that
    // never come.
    {"0 0 12 1,3,5 * ?", "At 12:00 on the 1st, 3rd and 5th of every month"},
    {"0 0 12 1,3,5,7 * ?", "At 12:00 every 2nd day of the month from the 1st to the 7th"},
    {"0 0 12 */10 * ?", "At 12:00 every 10th day of the month from the 1st"},
    {"0 0 12 1/3 * ?", "At 12:00 every 3rd day of the month from the 1st"},
    {"0 0 12 1/2 4 ?", "At 12:00 every 2nd day of the month from the 1st in April"},
    {"0 0 12 1-7 * ?", "At 12:00 on the 1st to 7th of every month"},
    {"0 0 12 1,10-20,31 * ?", "At 12:00 on the 1st, 10th to 20th and 31st of every month"},
    {"0 0 12 2,3,31 * ?", "At 12:00 on the 2nd, 3rd and 31st of every month"},
    {"0 0 12 11,13,21 * ?", "At 12:00 on the 11th, 13th and 21st of every month"},
    {"0 0 12 12,22,23 * ?", "At 12:00 on the 12th, 22nd and 23rd of every month"},
    {"0 */15 * 1 * ?", "Every 15 minutes on the 1st of every month"},
    {"0 0 0 30,31 2,4 ?", "At 00:00 on 30 April"},
    {"0 0 0 30 * ?", "At 00:00 on the 30th of every month (not in February)"},
    {"0 0 0 29 * ?", "At 00:00 on the 29th of every month (29 February in leap years only)"},
    // 29 February comes in leap years only, also beside other dates; the
    // 28th keeps February from going without a run.
    {"0 0 0 29 2,3 ?", "At 00:00 on the 29th of February and March (29 February in leap years only)"},
    {"0 0 0 29-31 * ?", "At 00:00 on the 29th to 31st of every month (29 February in leap years only)"},
    {"0 0 0 29 1-3 ?", "At 00:00 on the 29th of each month from January to March (29 February in leap years only)"},
    {"0 0 0 29,30 2 ?", "At 00:00 on 29 February (in leap years only)"},
    {"0 0 0 28,29 2 ?", "At 00:00 on the 28th and 29th of February"},
    {"0 0 0 29 4,5 ?", "At 00:00 on the 29th of April and May"},
    {"0 0 12 1 JAN ?", "At 12:00 on 1 January"},
    // Said as a person would: clock times for a short list of times, windows
    // of clock time for runs of hours, steps that do not go evenly round the
    // hour listed, ranges through the end of the cycle said to wrap, and the
    // month that lacks the day named.
    {"0 0 */4,6 * * ?", "At 00:00, 04:00, 06:00, 08:00, 12:00, 16:00 and 20:00 every day"},
    {"0 0 3/3 * * ?", "At 03:00, 06:00, 09:00, 12:00, 15:00, 18:00 and 21:00 every day"},
    {"0,30 0 12 * * ?", "At 12:00:00 and 12:00:30 every day"},
    {"0 0-10 11 * * ?", "Every minute from 11:00 to 11:10"},
    {"0 0 * 30 * ?", "Every hour on the 30th of every month (not in February)"},
    {"0 0 0 30,31 * ?", "At 00:00 on the 30th and 31st of every month (not in February)"},
    {"0 */7 * * * ?", "At minutes 0, 7, 14, 21, 28, 35, 42, 49 and 56 of every hour"},
    {"0 5/2 * * * ?", "Every 2 minutes from minute 5 to 59"},
    {"30-20 * * * * ?", "Every second from second 30 to second 20 of the next minute"},
    {"0 50-10 * * * ?", "Every minute from minute 50 to minute 10 of the next hour"},
    {"0 * 22-2 * * ?", "Every minute from 22:00 to 02:59, across midnight"},
    {"0 */5 0-4,6-8 * * ?", "Every 5 minutes from 00:00 to 04:55 and from 06:00 to 08:55"},
    // The text as given: whitespace around and between the fields.
    {"  0 0 12 * * ?  ", "At 12:00 every day"},
    {"0\t0\n12 *  * ?", "At 12:00 every day"},
};

// Rejected texts and their diagnoses.
inline constexpr Case kDiagnosed[] = {
    // The number of fields.
    {"", "the expression is empty"},
    {" \t\n", "the expression is empty"},
    {"0 0 12 * *",
     "expected 6 fields (seconds first), found 5: the seconds field comes first, so a five-field line needs '0 "
     "' in front; did you mean '0 0 0 12 * *'?",
     "0 0 0 12 * *"},
    {"0 0 12 * * ? 2030",
     "expected 6 fields (seconds first), found 7: there is no year field here, a task runs in every year"},
    {"0 0 12 * * ? 2025-2027,2030/5",
     "expected 6 fields (seconds first), found 7: there is no year field here, a task runs in every year"},
    {"0 0 12 * * ? 123", "expected 6 fields (seconds first), found 7"},
    {"0 0 12 * * ? x", "expected 6 fields (seconds first), found 7"},
    // A year field that says nothing goes; both day fields '*' then need one mend more.
    {"0 0 12 * * ? *",
     "expected 6 fields (seconds first), found 7: there is no year field here, a task runs in every year; did you "
     "mean '0 0 12 * * ?'?",
     "0 0 12 * * ?"},
    {"0 0 12 * * * ?",
     "expected 6 fields (seconds first), found 7: there is no year field here, a task runs in every year; did you "
     "mean '0 0 12 * * ?'?",
     "0 0 12 * * ?"},
    {"@DAILY",
     "'@DAILY' is not a shorthand: shorthands are written in lower case, '@daily'; did you mean '0 0 0 * * ?'?",
     "0 0 0 * * ?"},
    {"@daily ?", "expected 6 fields (seconds first), found 7 (read as '0 0 0 * * ? ?')"},
    {"0 @weekly", "expected 6 fields (seconds first), found 7 (read as '0 0 0 0 ? * 0')"},
    // Values outside the field.
    {"0 0 24 * * ?", "field 3 (hours): 24 is outside 0-23"},
    {"60 0 12 * * ?", "field 1 (seconds): 60 is outside 0-59"},
    {"0 0 12 0 * ?", "field 4 (day of month): 0 is outside 1-31"},
    {"0 0 12 ? 13 *", "field 5 (month): 13 is outside 1-12"},
    {"0 0 0 1-5 0 ?", "field 5 (month): 0 is outside 1-12"},
    {"0 0 12 ? jan-13 *", "field 5 (month): 13 is outside 1-12"},
    // Other crons' 7 for Sunday: SUN in its place, and a range through it
    // wraps ('1-SUN' is Monday to Sunday); '0-7' is every day.
    {"0 0 12 ? * 7",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "SUN'?",
     "0 0 12 ? * SUN"},
    {"0 0 12 ? * 1-7",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "1-SUN'?",
     "0 0 12 ? * 1-SUN"},
    {"0 0 12 ? * FRI-7",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "FRI-SUN'?",
     "0 0 12 ? * FRI-SUN"},
    {"0 0 12 ? * 7-2",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "SUN-2'?",
     "0 0 12 ? * SUN-2"},
    {"0 0 12 ? * 0-7",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "0-6'?",
     "0 0 12 ? * 0-6"},
    {"0 0 12 ? * SUN-7",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "SUN-SAT'?",
     "0 0 12 ? * SUN-SAT"},
    {"0 0 12 ? * 1,07",
     "field 6 (day of week): 07 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "1,SUN'?",
     "0 0 12 ? * 1,SUN"},
    {"0 0 12 ? * 8", "field 6 (day of week): 8 is outside 0-6 (Sunday is 0)"},
    {"0 0 12 ? * 7/2", "field 6 (day of week): the step '7/2' starts at 7, outside 0-6 (Sunday is 0)"},
    {"0 0-60 12 * * ?", "field 2 (minutes): 60 is outside 0-59"},
    {"99999999999999999999 0 12 * * ?", "field 1 (seconds): 99999999999999999999 is outside 0-59"},
    {"0 0 11111111111111111111111111111111111111111111111111 * * ?",
     "field 3 (hours): 1111111111111111111111111111111111111111... is outside 0-23"},
    // Steps.
    {"0 */0 * * * ?", "field 2 (minutes): step 0 in '*/0' must be at least 1"},
    {"0 0 12 ? * MON/00", "field 6 (day of week): step 0 in 'MON/00' must be at least 1"},
    {"60/5 0 12 * * ?", "field 1 (seconds): the step '60/5' starts at 60, outside 0-59"},
    {"0 5/* 12 * * ?", "field 2 (minutes): the step '5/*' needs a number after '/'"},
    {"0 ?/5 12 * * ?", "field 2 (minutes): the step '?/5' needs a number or * before '/'"},
    {"0 */5/2 12 * * ?",
     "field 2 (minutes): '*/5/2' has more than one '/': a step is one start and one step, as in '*/5'"},
    {"0 1-5/2 12 * * ?",
     "field 2 (minutes): a range cannot take a step: '1-5/2', list the values instead; did you mean '0 1,3,5 12 "
     "* * ?'?",
     "0 1,3,5 12 * * ?"},
    // Other crons' range with a step, in the shortest accepted form of the
    // same values: the range alone for a step of 1, a step where no value
    // of it lies past the range's end, else the list, whole however long.
    {"0 1-59/1 * * * ?",
     "field 2 (minutes): a range cannot take a step: '1-59/1' is written '1-59' here; did you mean '0 1-59 * * * ?'?",
     "0 1-59 * * * ?"},
    {"0 0-59/5 * * * ?",
     "field 2 (minutes): a range cannot take a step: '0-59/5' is written '*/5' here; did you mean '0 */5 * * * ?'?",
     "0 */5 * * * ?"},
    {"0 0 8-20/4 * * ?",
     "field 3 (hours): a range cannot take a step: '8-20/4' is written '8/4' here; did you mean '0 0 8/4 * * ?'?",
     "0 0 8/4 * * ?"},
    {"0 0 8-20/2 * * ?",
     "field 3 (hours): a range cannot take a step: '8-20/2', list the values instead; did you mean '0 0 "
     "8,10,12,14,16,18,20 * * ?'?",
     "0 0 8,10,12,14,16,18,20 * * ?"},
    {"0 50-55/10 * * * ?",
     "field 2 (minutes): a range cannot take a step: '50-55/10' is written '50' here; did you mean '0 50 * * * ?'?",
     "0 50 * * * ?"},
    {"0 1-57/2 * * * ?",
     "field 2 (minutes): a range cannot take a step: '1-57/2', list the values instead; did you mean '0 "
     "1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31,33,35,37,39,41,43,45,47,49,51,53,55,57 * * * ?'?",
     "0 1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31,33,35,37,39,41,43,45,47,49,51,53,55,57 * * * ?"},
    {"0 0 0 1-31/1 * ?",
     "field 4 (day of month): a range cannot take a step: '1-31/1' is written '1-31' here; did you mean '0 0 0 "
     "1-31 * ?'?",
     "0 0 0 1-31 * ?"},
    {"0 0 12 ? * MON-FRI/2",
     "field 6 (day of week): a range cannot take a step: 'MON-FRI/2' is written 'MON/2' here; did you mean '0 0 "
     "12 ? * MON/2'?",
     "0 0 12 ? * MON/2"},
    {"0 0 12 ? * SUN-THU/2",
     "field 6 (day of week): a range cannot take a step: 'SUN-THU/2', list the values instead; did you mean '0 0 "
     "12 ? * SUN,TUE,THU'?",
     "0 0 12 ? * SUN,TUE,THU"},
    {"0 0 0 ? JAN-DEC/3 *",
     "field 5 (month): a range cannot take a step: 'JAN-DEC/3' is written '*/3' here; did you mean '0 0 0 ? */3 "
     "*'?",
     "0 0 0 ? */3 *"},
    {"0 0 22-2/2 * * ?", "field 3 (hours): a range cannot take a step: '22-2/2', list the values instead"},
    {"0 1-5/0 12 * * ?", "field 2 (minutes): a range cannot take a step: '1-5/0', list the values instead"},
    // Other broken items.
    {"0 -- 12 * * ?", "field 2 (minutes): '--' has more than one '-': a range is two numbers, as in '1-5'"},
    {"0 5- 12 * * ?", "field 2 (minutes): the range '5-' needs a number on each side of '-'"},
    {"-1 0 12 * * ?", "field 1 (seconds): '-1': numbers have no sign"},
    {"+1 0 12 * * ?", "field 1 (seconds): '+' is not allowed in '+1': use digits and * ? , - /"},
    {"0 0 12 L * ?",
     "field 4 (day of month): 'L' (the last day of the month) is not supported here: name the days by number, 1 "
     "to 31"},
    {"** 0 12 * * ?",
     "field 1 (seconds): '**' is not a number, range or step: write one such as '5', '1-5', '*/5' or '*'"},
    {",5 0 12 * * ?",
     "field 1 (seconds): empty item in ',5': remove the extra ','; did you mean '5 0 12 * * ?'?",
     "5 0 12 * * ?"},
    {"5,,6 0 12 * * ?",
     "field 1 (seconds): empty item in '5,,6': remove the extra ','; did you mean '5,6 0 12 * * ?'?",
     "5,6 0 12 * * ?"},
    // Names.
    {"0 0 MON * * ?", "field 3 (hours): names like MON are allowed only in month and day of week: use numbers here"},
    {"0 0 12 xjanx * ?",
     "field 4 (day of month): names like JAN are allowed only in month and day of week: use numbers here"},
    {"0 0 12 * JANUARY ?",
     "field 5 (month): 'JANUARY' is too long: months are written with their first three letters, 'JAN'; did you "
     "mean '0 0 12 * JAN ?'?",
     "0 0 12 * JAN ?"},
    {"0 0 12 * MON ?", "field 5 (month): 'MON' is not a month: use JAN to DEC or 1 to 12"},
    {"0 0 12 ? * MONDAY",
     "field 6 (day of week): 'MONDAY' is too long: days of the week are written with their first three letters, "
     "'MON'; did you mean '0 0 12 ? * MON'?",
     "0 0 12 ? * MON"},
    {"0 0 12 ? * TUES-THURS",
     "field 6 (day of week): 'TUES' is too long: days of the week are written with their first three letters, "
     "'TUE'; did you mean '0 0 12 ? * TUE-THU'?",
     "0 0 12 ? * TUE-THU"},
    {"0 0 12 * Sept ?",
     "field 5 (month): 'Sept' is too long: months are written with their first three letters, 'Sep'; did you "
     "mean '0 0 12 * Sep ?'?",
     "0 0 12 * Sep ?"},
    {"0 0 12 * MARS ?", "field 5 (month): 'MARS' is not a month: use JAN to DEC or 1 to 12"},
    {"@hourlyx",
     "field 6 (day of week): 'x' in '?x' is not a day of the week: use SUN to SAT or 0 to 6 (read as '0 0 * * * "
     "?x')"},
    // Bytes that do not print.
    {"0 0 12 * * \xff", "field 6 (day of week): '\\xff' is not allowed: use digits, names and * ? , - /"},
    {"0 0 12 * * ?\x01",
     "field 6 (day of week): '\\x01' is not allowed in '?\\x01': use digits, names and * ? , - /"},
    // Other crons' forms, named as not supported here.
    {"0 0 12 15W * ?",
     "field 4 (day of month): '15W' (the weekday nearest the 15th) is not supported here: name the days by "
     "number, 1 to 31"},
    {"0 0 12 ? * MON#2",
     "field 6 (day of week): 'MON#2' (the 2nd Monday of the month) is not supported here: name the days of "
     "the week, SUN to "
     "SAT or 0 to 6"},
    {"0 0 12 ? * 5L",
     "field 6 (day of week): '5L' (the last Friday of the month) is not supported here: name the days of "
     "the week, SUN to SAT "
     "or 0 to 6"},
    {"@reboot",
     "'@reboot' is not supported here: a task runs at times of day, not at start-up; write six fields, "
     "seconds first"},
    {"@often",
     "'@often' is not a shorthand: use @yearly, @monthly, @weekly, @daily or @hourly, or write six fields, "
     "seconds first"},
    // Only the part that is wrong is quoted.
    {"0 0 12 ? * MON-TUR",
     "field 6 (day of week): 'TUR' in 'MON-TUR' is not a day of the week: use SUN to SAT or 0 to 6"},
    {"0 5/1-3 * * * ?",
     "field 2 (minutes): the step '5/1-3' takes one number after '/', not a range: write it as start/step, "
     "as in '5/10'"},
    // A name stuck to a digit or to another name is a typo, not a number.
    // As the whole month field while the day fields leave the day free, a
    // name and a day read as that date.
    {"0 0 12 * JAN1 ?",
     "field 5 (month): in 'JAN1' the name 'JAN' touches '1': for the 1st of January the day goes in field 4 (day "
     "of month); did you mean '0 0 12 1 JAN ?'?",
     "0 0 12 1 JAN ?"},
    {"0 0 12 * 1FEB ?",
     "field 5 (month): in '1FEB' the name 'FEB' touches '1': for the 1st of February the day goes in field 4 (day "
     "of month); did you mean '0 0 12 1 FEB ?'?",
     "0 0 12 1 FEB ?"},
    {"0 0 12 ? dec25 *",
     "field 5 (month): in 'dec25' the name 'dec' touches '25': for the 25th of December the day goes in field 4 "
     "(day of month); did you mean '0 0 12 25 dec *'?",
     "0 0 12 25 dec *"},
    {"0 0 12 * FEB29 ?",
     "field 5 (month): in 'FEB29' the name 'FEB' touches '29': for the 29th of February the day goes in field 4 "
     "(day of month); did you mean '0 0 12 29 FEB ?'?",
     "0 0 12 29 FEB ?"},
    {"0 0 12 * FEB30 ?",
     "field 5 (month): in 'FEB30' the name 'FEB' touches '30': put ',' or '-' between them, or keep one of them"},
    {"0 0 12 * JAN0 ?",
     "field 5 (month): in 'JAN0' the name 'JAN' touches '0': put ',' or '-' between them, or keep one of them"},
    {"0 0 12 5 JAN1 ?",
     "field 5 (month): in 'JAN1' the name 'JAN' touches '1': put ',' or '-' between them, or keep one of them"},
    {"0 0 12 * JAN1 MON",
     "field 5 (month): in 'JAN1' the name 'JAN' touches '1': put ',' or '-' between them, or keep one of them"},
    {"0 0 12 * JAN1,3 ?",
     "field 5 (month): in 'JAN1' the name 'JAN' touches '1': put ',' or '-' between them, or keep one of them"},
    {"0 0 12 * jAnfeb ?", "field 5 (month): in 'jAnfeb' the names 'jAn' and 'feb' touch: put ',' or '-' between them"},
    {"0 0 12 ? * MON0",
     "field 6 (day of week): in 'MON0' the name 'MON' touches '0': put ',' or '-' between them, or keep one of them"},
    // Characters that look like the language's own, or do not show: named by
    // code point, and the text with the plain ones offered.
    {"0 0 \uFF17 * * ?",
     "field 3 (hours): '\uFF17' (U+FF17 FULLWIDTH DIGIT SEVEN) looks like '7' but is not it: type '7'; did "
     "you mean '0 0 7 * * "
     "?'?",
     "0 0 7 * * ?"},
    {"0 0 12\u00A0* * ?",
     "expected 6 fields (seconds first), found 5: U+00A0 NO-BREAK SPACE after '12' does not separate "
     "fields: type a plain "
     "space; did you mean '0 0 12 * * ?'?",
     "0 0 12 * * ?"},
    {"0 0 12 * * ?\u200B",
     "field 6 (day of week): U+200B ZERO WIDTH SPACE in '?<U+200B>' is invisible: delete it; did you mean "
     "'0 0 12 * * ?'?",
     "0 0 12 * * ?"},
    {"0 0 12 ? * MON\u2013FRI",
     "field 6 (day of week): '\u2013' (U+2013 EN DASH) in 'MON\u2013FRI' looks like '-' but is not it: type "
     "'-'; did you mean '0 "
     "0 12 ? * MON-FRI'?",
     "0 0 12 ? * MON-FRI"},
    {"0 0 12 ? * \u00E9", "field 6 (day of week): '\u00E9' (U+00E9) is not allowed: use ASCII digits and * ? , - /"},
    // Letters of other scripts drawn like Latin ones, inside a name: the odd
    // one is named, not the name's first letter.
    {"0 0 12 ? * M\u041EN",
     "field 6 (day of week): '\u041E' (U+041E CYRILLIC CAPITAL LETTER O) in 'M\u041EN' looks like 'O' but is not "
     "it: type 'O'; did you mean '0 0 12 ? * MON'?",
     "0 0 12 ? * MON"},
    {"0 0 12 ? * MO\u039D",
     "field 6 (day of week): '\u039D' (U+039D GREEK CAPITAL LETTER NU) in 'MO\u039D' looks like 'N' but is not "
     "it: type 'N'; did you mean '0 0 12 ? * MON'?",
     "0 0 12 ? * MON"},
    {"0 0 12 * j\u0430n ?",
     "field 5 (month): '\u0430' (U+0430 CYRILLIC SMALL LETTER A) in 'j\u0430n' looks like 'a' but is not it: "
     "type 'a'; did you mean '0 0 12 * jan ?'?",
     "0 0 12 * jan ?"},
    // An invisible character between two names stood for a separator:
    // deleting it would make them touch. A soft hyphen is a '-'.
    {"0 0 12 ? * MON\u00ADFRI",
     "field 6 (day of week): U+00AD SOFT HYPHEN in 'MON<U+00AD>FRI' is invisible: type '-' in its place; did you "
     "mean '0 0 12 ? * MON-FRI'?",
     "0 0 12 ? * MON-FRI"},
    {"0 0 12 ? * MON\u200BFRI",
     "field 6 (day of week): U+200B ZERO WIDTH SPACE in 'MON<U+200B>FRI' is invisible: put ',' or '-' in its "
     "place"},
    {"0 0 12 ? * MO\u00ADN",
     "field 6 (day of week): U+00AD SOFT HYPHEN in 'MO<U+00AD>N' is invisible: delete it; did you mean '0 0 12 ? "
     "* MON'?",
     "0 0 12 ? * MON"},
    {"0 0 1\u00AD2 * * ?",
     "field 3 (hours): U+00AD SOFT HYPHEN in '1<U+00AD>2' is invisible: delete it; did you mean '0 0 12 * * ?'?",
     "0 0 12 * * ?"},
    {"0 0 12 ? * \U0001F600",
     "field 6 (day of week): '\U0001F600' (U+1F600) is not allowed: use ASCII digits and * ? , - /"},
    // Bytes that are not UTF-8 stay bytes: an overlong form, a cut sequence,
    // a surrogate.
    {"0 0 12 * * \xc0\xaf",
     "field 6 (day of week): '\\xc0' is not allowed in '\\xc0\\xaf': use digits, names and * ? , - /"},
    {"0 0 12 * * \xe2\x80",
     "field 6 (day of week): '\\xe2' is not allowed in '\\xe2\\x80': use digits, names and * ? , - /"},
    {"0 0 12 * * \xed\xa0\x80",
     "field 6 (day of week): '\\xed' is not allowed in '\\xed\\xa0\\x80': use digits, names and * ? , - /"},
    // Mends with one obvious result, offered.
    {"0 */-5 * * * ?",
     "field 2 (minutes): the step '*/-5' has a sign: a step is a whole number from 1, as in '*/5'; did you "
     "mean '0 */5 * * * ?'?",
     "0 */5 * * * ?"},
    {"@midnight", "'@midnight' is not a shorthand here: '@daily' runs at midnight; did you mean '0 0 0 * * ?'?",
     "0 0 0 * * ?"},
    {"* * * * *",
     "expected 6 fields (seconds first), found 5: the seconds field comes first, so a five-field line needs "
     "'0 ' in front; "
     "did you mean '0 * * * * ?'?",
     "0 * * * * ?"},
    {"0 23 * * *",
     "expected 6 fields (seconds first), found 5: the seconds field comes first, so a five-field line needs "
     "'0 ' in front; "
     "did you mean '0 0 23 * * ?'?",
     "0 0 23 * * ?"},
    {"0 0 12 * * *",
     "field 4 (day of month) and field 6 (day of week) are both '*': make one of them '?'; did you mean '0 "
     "0 12 * * ?'?",
     "0 0 12 * * ?"},
    // The two day fields.
    {"* * * * * *",
     "field 4 (day of month) and field 6 (day of week) are both '*': make one of them '?'; did you mean '* * * "
     "* * ?'?",
     "* * * * * ?"},
    {"0 0 12 15 * MON",
     "field 4 (day of month) '15' and field 6 (day of week) 'MON' both restrict the day: make one of them '?'"},
    {"0 0 12 *,5 * MON",
     "field 4 (day of month) '*,5' and field 6 (day of week) 'MON' both restrict the day: make one of them '?'"},
    // Dates that do not exist.
    {"0 0 0 30 2 ?", "no such date: February has no 30th: use a day from 1 to 29"},
    {"0 0 0 30,31 FEB ?", "no such date: February has no 30th or 31st: use a day from 1 to 29"},
    {"0 0 0 31 4,6,9,11 ?",
     "no such date: April, June, September and November have no 31st: use a day up to the 30th, or a month "
     "with a 31st"},
    {"0 0 0 31 2,4 ?",
     "no such date: February and April have no 31st: use a day up to the 30th, or a month with a 31st"},
    // The first reason in parse order: fields left to right, items left to
    // right, then the day rule, then the date rule.
    {"60 60 24 * * ?", "field 1 (seconds): 60 is outside 0-59"},
    {"0 5,60,-1 12 * * ?", "field 2 (minutes): 60 is outside 0-59"},
    {"0 0 24 15 * MON", "field 3 (hours): 24 is outside 0-23"},
    {"0 0 12 ? * 7,MONDAY",
     "field 6 (day of week): 7 is outside 0-6 (Sunday is 0): for Sunday type SUN or 0; did you mean '0 0 12 ? * "
     "SUN,MON'?",
     "0 0 12 ? * SUN,MON"},
    {"0 0 0 30 2 MON",
     "field 4 (day of month) '30' and field 6 (day of week) 'MON' both restrict the day: make one of them '?'"},
};

}  // namespace explain_cases
