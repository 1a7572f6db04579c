-- Demonstration data for the Kalvo call-accounting server.
--
-- Run after schema.sql:
--   psql -v ON_ERROR_STOP=1 -v calls=300000 -d Kalvo -f server/demo_data.sql
-- "calls" is the number of call records (default 300000). They cover the last
-- 13 months up to the moment of loading, shaped by office hours and weekdays,
-- and today several times as busy as an ordinary day so the live grid and
-- today's dashboards have something to show.
--
-- The script replaces the organisation, settings, roles, budgets and calls it
-- writes (it empties those tables first); logs and per-workstation rows are
-- left alone. Keys are derived from the row numbers rather than the clock, so
-- a reload gives every division, department, extension and PIN the same key
-- again and the MyCalls blocks pinned to them keep working. The random choices
-- are hashes of the call number: the same count loaded at the same moment
-- gives the same calls.
--
-- Everything is set-based (generate_series, INSERT ... SELECT), and the calls
-- are made by parallel workers where the server has them: ten million calls
-- load in about two minutes.

\if :{?calls}
\else
\set calls 300000
\endif

SET client_encoding = 'UTF8';
SET client_min_messages = warning;

BEGIN;

SET LOCAL work_mem = '64MB';
SET LOCAL maintenance_work_mem = '1GB';
-- for the index builds after the calls are in
SET LOCAL max_parallel_maintenance_workers = 6;
SET LOCAL synchronous_commit = off;

-- A count that is not a whole number fails here and stops the load.
CREATE TEMP TABLE demo_param ON COMMIT DROP AS
SELECT (:'calls')::bigint AS calls,
       date_trunc('second', localtimestamp) AS now_ts;

DO $$
BEGIN
    IF (SELECT calls FROM demo_param) < 0 THEN
        RAISE EXCEPTION 'calls must be 0 or more';
    END IF;
END
$$;

TRUNCATE TelephoneCalls, Divisions, Departments, MarkUpRates, Extensions,
         TrunkLines, AccountCode, PinNumbers, Destinations, GeneralLists,
         Budgets, HelpInfo, SystemDetails, LiveDisplaySettings, SecurityRole
         RESTART IDENTITY;

-- The alert rules, where the database has them: the example rules are made
-- again at the end, after the calls and budgets are in. The alerts raised
-- so far stay, as the logs do.
DO $$
BEGIN
    IF to_regclass('alertrules') IS NOT NULL THEN
        DELETE FROM AlertRules;
    END IF;
END
$$;

-- A table for every month the calls below fall in (they start 13 months ago),
-- where the calls are partitioned (a database of an older release may not be).
SELECT EXISTS (SELECT 1 FROM pg_partitioned_table
               WHERE partrelid = 'telephonecalls'::regclass) AS demo_partitioned \gset
\if :demo_partitioned
SELECT TelephoneCalls_Make_Partitions((now_ts - interval '13 months')::date) AS months_made
FROM demo_param \gset
\endif

-- Keys in the workstation's own form: first 40 characters of the number and
-- names, "_", a creation time YYYYMMDDHHMMSS, "_", a number from 1 to 99998.
CREATE FUNCTION pg_temp.demo_key(base text, created timestamp, n integer)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT left(base, 40) || '_'
           || to_char(created + n * interval '37 seconds', 'YYYYMMDDHH24MISS')
           || '_' || ((n * 7919) % 99998 + 1)
$$;

------------------------------------------------------------------------------
-- Settings rows
------------------------------------------------------------------------------

INSERT INTO HelpInfo (SupportName, Contact, Mobile, Telephone, Fax, eMail,
                      WebSite, Display_SupportName)
VALUES ('Lumen Telecom Support', 'Nadia Pillay', '082 555 0192',
        '011 555 0100', '011 555 0101', 'support@lumentelecom.example',
        'www.lumentelecom.example', true);

INSERT INTO SystemDetails (Geo_Pos_Set, CompanyName, Address, Fax, email,
                           SiteName, AnniversryDate, AnnDateTime, NDArea_Code,
                           Area_Name, Number, ZMP, ZMP_Name, Last_DateTime)
SELECT false, 'Karoo Freight Logistics (Pty) Ltd',
       E'14 Electron Avenue\nIsando\nKempton Park\n1600',
       '011 392 4410', 'accounts@karoofreight.example', 'Isando Head Office',
       '2019-03-01', timestamp '2019-03-01 00:00:00', '011', 'Johannesburg',
       '011 392 4400', 'ZMP-0112', 'Gauteng East', now_ts
FROM demo_param;

INSERT INTO LiveDisplaySettings (
    Display_DateTime, Display_CallType, Display_CallPlace, Display_Number,
    Display_Name, Display_Duration, Display_Cost, Display_Cost_VAT,
    Display_RingTime, Display_DivNum, Display_DivName, Display_DepNum,
    Display_DepName, Display_ExtNum, Display_ExtName, Display_PinNum,
    Display_PinName, Display_AccNum, Display_AccName, Display_ExcNum,
    Display_ExcName, Highlight_Cost, Highlight_CostColor, Highlight_Duration,
    Highlight_DurationColor, Highlight_Ring, Highlight_RingColor)
VALUES (true, true, true, true,
        true, true, true, true,
        true, false, false, false,
        true, true, true, true,
        true, true, false, true,
        false, 25.00, 'clRed', 900,
        'clBlue', 20, 'clFuchsia');

-- Demo passwords of the three levels: level1, level5, level9.
INSERT INTO SecurityRole (SecurityRoleID, Password, Description)
VALUES (1, crypt('level1', gen_salt('bf', 10)), 'Operator'),
       (5, crypt('level5', gen_salt('bf', 10)), 'Supervisor'),
       (9, crypt('level9', gen_salt('bf', 10)), 'Administrator');

------------------------------------------------------------------------------
-- Organisation
------------------------------------------------------------------------------

INSERT INTO MarkUpRates (MarkupID, MarkUp_Text, MarkUp_Per)
VALUES (0, 'Standard Rate', 0),
       (1, 'Markup 10%', 10),
       (2, 'Markup 15%', 15),
       (3, 'Cost Recovery 25%', 25);

-- Placeholders ("None...", Order_index 0) are what the lookups start from.
INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName, Order_index)
VALUES ('0', '', 'None...', 0);

CREATE TEMP TABLE demo_division ON COMMIT DROP AS
SELECT n, number, name,
       pg_temp.demo_key(number || name, timestamp '2019-03-04 08:30:00', n) AS id
FROM (VALUES (1, '00001', 'Head Office'),
             (2, '00002', 'Operations'),
             (3, '00003', 'Sales and Marketing'),
             (4, '00004', 'Finance and Administration')) v(n, number, name);

INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName)
SELECT id, number, name FROM demo_division ORDER BY n;

-- size = number of extensions in the department.
CREATE TEMP TABLE demo_department ON COMMIT DROP AS
SELECT v.n, v.number, v.name, v.division, v.markup, v.export, v.size,
       pg_temp.demo_key(v.number || v.name, timestamp '2019-03-05 09:10:00', v.n) AS id,
       d.id AS division_id, d.number AS division_number, d.name AS division_name,
       m.MarkUp_Text AS markup_name, m.MarkUp_Per AS markup_per
FROM (VALUES ( 1, '00101', 'Executive',           1, 0, false,  4),
             ( 2, '00102', 'Legal',               1, 3, true,   3),
             ( 3, '00103', 'Human Resources',     1, 0, false,  6),
             ( 4, '00201', 'Warehouse',           2, 0, false, 14),
             ( 5, '00202', 'Dispatch',            2, 0, false, 12),
             ( 6, '00203', 'Fleet',               2, 0, true,   8),
             ( 7, '00204', 'Workshop',            2, 0, false,  9),
             ( 8, '00205', 'Customer Service',    2, 0, false, 36),
             ( 9, '00206', 'IT Support',          2, 0, false, 12),
             (10, '00301', 'Sales Gauteng',       3, 1, true,  11),
             (11, '00302', 'Sales Coastal',       3, 1, true,   9),
             (12, '00303', 'Marketing',           3, 0, false, 10),
             (13, '00304', 'Key Accounts',        3, 1, true,   8),
             (14, '00305', 'Tenders',             3, 2, true,   6),
             (15, '00401', 'Accounts Payable',    4, 0, false,  9),
             (16, '00402', 'Accounts Receivable', 4, 0, false, 10),
             (17, '00403', 'Payroll',             4, 0, false,  6),
             (18, '00404', 'Procurement',         4, 2, true,   7),
             (19, '00405', 'Credit Control',      4, 0, false,  8),
             (20, '00406', 'Reception',           4, 0, false,  6))
     v(n, number, name, division, markup, export, size)
JOIN demo_division d ON d.n = v.division
JOIN MarkUpRates m ON m.MarkupID = v.markup;

INSERT INTO Departments (DepartmentID, Department_Number, Department_Name,
                         DivisionID, Division_Name, Export_PMS, MarkUpID,
                         Markup_Name, Order_index)
VALUES ('0', '', 'None...', '0', 'None...', false, 0, 'Standard Rate', 0);

INSERT INTO Departments (DepartmentID, Department_Number, Department_Name,
                         DivisionID, Division_Name, Export_PMS, MarkUpID,
                         Markup_Name)
SELECT id, number, name, division_id, division_name, export, markup, markup_name
FROM demo_department ORDER BY n;

-- 41 first and 47 last names: (17 i mod 41, 31 i mod 47) repeats only after
-- 1927 people, so nobody shares a name.
CREATE TEMP TABLE demo_names ON COMMIT DROP AS
SELECT ARRAY['Thabo','Sipho','Lerato','Naledi','Pieter','Johan','Anika',
             'Zanele','Mandla','Busisiwe','Priya','Rajesh','Fatima','Yusuf',
             'Michael','Sarah','David','Emma','Lindiwe','Kagiso','Riaan',
             'Mariëtte','Themba','Nomsa','Ayanda','Bongani','Chantelle','Deon',
             'Elsabe','Francois','Gugu','Hendrik','Itumeleng','Jacques','Karabo',
             'Lwazi','Mpho','Nandi','Olwethu','Palesa','Refilwe'] AS first,
       ARRAY['Mokoena','Nkosi','van der Merwe','Botha','Naidoo','Pillay',
             'Dlamini','Khumalo','Smith','Jacobs','Pretorius','Mahlangu',
             'Ndlovu','Venter','Fourie','Govender','Williams','Sithole','Zulu',
             'Mabaso','Coetzee','du Plessis','Nel','Steyn','Molefe','Petersen',
             'Adams','Maharaj','Hendricks','Mthembu','Kruger','Joubert','Louw',
             'Meyer','Swart','Ngcobo','Radebe','Cele','Moodley','Erasmus',
             'Visser','Baloyi','Chetty','Marais','Olivier','Shabalala',
             'O''Connor'] AS last;

-- Extensions 2001-2194 belong to departments; 2901-2906 were found by the
-- rating program and never assigned (Unknown_Ext 1, no name, no department).
-- weight is the share of the calls the extension makes and takes.
CREATE TEMP TABLE demo_ext ON COMMIT DROP AS
WITH member AS (
    SELECT d.n AS department_n, row_number() OVER (ORDER BY d.n, g)::integer AS i
    FROM demo_department d, generate_series(1, d.size) g
), person AS (
    SELECT m.i, (2000 + m.i)::text AS number,
           nm.first[1 + (m.i * 17) % 41] AS first_name,
           nm.last[1 + (m.i * 31) % 47] AS last_name,
           d.id AS department_id, d.number AS department_number,
           d.name AS department_name, d.division_id, d.division_number,
           d.division_name, d.markup_per
    FROM member m
    JOIN demo_department d ON d.n = m.department_n
    CROSS JOIN demo_names nm
)
SELECT i AS idx,
       pg_temp.demo_key(number || first_name || last_name,
                        timestamp '2019-03-06 10:00:00', i) AS id,
       number, first_name, last_name, first_name || ' ' || last_name AS full_name,
       department_id, department_number, department_name,
       division_id, division_number, division_name, markup_per,
       (i % 8 = 3) AS budgeted, 0 AS unknown,
       ((1 + (i * 37) % 10)
        * CASE WHEN department_name = 'Customer Service' THEN 2 ELSE 1 END)::numeric AS weight
FROM person
UNION ALL
SELECT 194 + g, pg_temp.demo_key((2900 + g)::text, timestamp '2023-11-20 14:00:00', 194 + g),
       (2900 + g)::text, '', '', '',
       '', '', '', '', '', '', 0,
       false, 1, 0.3
FROM generate_series(1, 6) g;

INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName, DepartmentID,
                        DepartmentName, Ext_Budgets, Unknown_Ext)
SELECT id, number, first_name, last_name,
       CASE WHEN unknown = 1 THEN '0' ELSE department_id END,
       CASE WHEN unknown = 1 THEN 'None...' ELSE department_name END,
       budgeted, unknown
FROM demo_ext ORDER BY idx;

-- Trunk lines in pools: LAND carries local, national and international calls,
-- GSM the calls to mobiles, NEO the Neotel route, SIP the VoIP route; incoming
-- calls arrive on LAND and NEO lines. Line 99 is one the rating program saw
-- but nobody configured.
CREATE TEMP TABLE demo_trunk ON COMMIT DROP AS
SELECT v.*,
       pg_temp.demo_key('TRK' || v.number || v.name, timestamp '2019-03-02 07:45:00', v.n) AS id
FROM (VALUES ( 1, '1',  'Telkom ISDN 1',        'ISDN 30',     'GRP-ISDN', 'TKB01', 'Telkom Business Saver',    'LAND', 0),
             ( 2, '2',  'Telkom ISDN 2',        'ISDN 30',     'GRP-ISDN', 'TKB01', 'Telkom Business Saver',    'LAND', 0),
             ( 3, '3',  'Telkom ISDN 3',        'ISDN 30',     'GRP-ISDN', 'TKB01', 'Telkom Business Saver',    'LAND', 0),
             ( 4, '4',  'Telkom ISDN 4',        'ISDN 30',     'GRP-ISDN', 'TKB01', 'Telkom Business Saver',    'LAND', 0),
             ( 5, '5',  'Neotel PRI 1',         'Neotel PRI',  'GRP-NEO',  'NEO01', 'Neotel Corporate',         'NEO',  0),
             ( 6, '6',  'Neotel PRI 2',         'Neotel PRI',  'GRP-NEO',  'NEO01', 'Neotel Corporate',         'NEO',  0),
             ( 7, '7',  'Vodacom GSM Gateway 1', 'GSM Gateway', 'GRP-GSM', 'VDC01', 'Vodacom Fixed-to-Mobile',  'GSM',  0),
             ( 8, '8',  'Vodacom GSM Gateway 2', 'GSM Gateway', 'GRP-GSM', 'VDC01', 'Vodacom Fixed-to-Mobile',  'GSM',  0),
             ( 9, '9',  'MTN GSM Gateway 1',    'GSM Gateway', 'GRP-GSM',  'MTN01', 'MTN Business Mobile',      'GSM',  0),
             (10, '10', 'SIP Trunk 1',          'VoIP SIP',    'GRP-SIP',  'SIP01', 'VoIP Saver',               'SIP',  0),
             (11, '11', 'SIP Trunk 2',          'VoIP SIP',    'GRP-SIP',  'SIP01', 'VoIP Saver',               'SIP',  0),
             (12, '12', 'SIP Trunk 3',          'VoIP SIP',    'GRP-SIP',  'SIP01', 'VoIP Saver',               'SIP',  0),
             (13, '99', 'Unknown Trunk 99',     '',            '',         '',      '',                         'UNK',  1))
     v(n, number, name, trunk_group, group_bcc, provider_id, provider_name, pool, unknown);

INSERT INTO TrunkLines (TrunkLineID, TrunkNumber, TrunkName, TrunkGroup,
                        TrunkGroupBcc, Cost_ProviderID, Cost_ProviderName,
                        Unknown_Trunk)
SELECT id, number, name, trunk_group, group_bcc, provider_id, provider_name, unknown
FROM demo_trunk ORDER BY n;

-- PIN holders are staff with an extension; two PINs were never assigned.
CREATE TEMP TABLE demo_pin ON COMMIT DROP AS
SELECT p.n,
       pg_temp.demo_key(p.number || e.first_name || e.last_name,
                        timestamp '2019-04-01 11:00:00', p.n) AS id,
       p.number, e.first_name, e.last_name, e.full_name,
       e.department_id, e.department_name, (p.n % 4 = 0) AS budgeted, 0 AS unknown
FROM (SELECT n, lpad(((n * 7919) % 90000 + 10000)::text, 5, '0') AS number
      FROM generate_series(1, 40) n) p
JOIN demo_ext e ON e.idx = 1 + (p.n * 47) % 194
UNION ALL
SELECT 40 + g, pg_temp.demo_key('9900' || g, timestamp '2024-02-12 16:20:00', 40 + g),
       '9900' || g, '', '', '', '0', 'None...', false, 1
FROM generate_series(1, 2) g;

INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, FirstName, LastName,
                        DepartmentID, DepartmentName, Unknown_PinNumber,
                        Acc_Budgets)
SELECT id, number, '*****', first_name, last_name, department_id,
       department_name, unknown, budgeted
FROM demo_pin ORDER BY n;

-- Account codes: customer accounts with a contact and an address.
CREATE TEMP TABLE demo_acc ON COMMIT DROP AS
SELECT a.n, a.code,
       pg_temp.demo_key(a.code || a.first_name || a.last_name,
                        timestamp '2019-04-15 13:30:00', a.n) AS id,
       a.first_name, a.last_name, a.address,
       trim(a.first_name || ' ' || a.last_name) AS full_name, a.unknown
FROM (SELECT n, (5100 + n)::text AS code,
             nm.first[1 + (n * 13) % 41] AS first_name,
             nm.last[1 + (n * 19 + 5) % 47] AS last_name,
             (1 + (n * 29) % 180) || ' '
               || (ARRAY['Main Road','Rivonia Road','Jan Smuts Avenue',
                         'Church Street','Voortrekker Road','Long Street',
                         'West Street','Oxford Road','Commissioner Street',
                         'Beach Road'])[1 + n % 10]
               || ', '
               || (ARRAY['Sandton','Rosebank','Pretoria','Cape Town','Durban',
                         'Bellville','Umhlanga','Midrand','Bedfordview',
                         'Port Elizabeth','Bloemfontein'])[1 + (n * 7) % 11] AS address,
             0 AS unknown
      FROM generate_series(1, 30) n, demo_names nm
      UNION ALL
      SELECT 30 + g, '999' || g, '', '', '', 1 FROM generate_series(1, 2) g) a;

INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName, Address,
                         Unknown_AccCode)
SELECT id, code, first_name, last_name, address, unknown
FROM demo_acc ORDER BY n;

------------------------------------------------------------------------------
-- Call directory with its categories (GeneralLists, ListID 1)
------------------------------------------------------------------------------

INSERT INTO GeneralLists (ListID, ListItemDesc, ListItemBcc)
SELECT 1, name, pg_temp.demo_key('CAT' || name, timestamp '2019-03-08 12:00:00', n)
FROM (VALUES (1, 'Customers'), (2, 'Suppliers'), (3, 'Banks'), (4, 'Government'),
             (5, 'Couriers'), (6, 'Staff'), (7, 'Emergency'), (8, 'Travel'),
             (9, 'Branches')) v(n, name)
UNION ALL
-- Another server-side list, so that readers must filter on ListID.
SELECT 2, name, pg_temp.demo_key('REG' || name, timestamp '2019-03-08 12:00:00', 100 + n)
FROM (VALUES (1, 'Gauteng'), (2, 'Western Cape'), (3, 'KwaZulu-Natal')) v(n, name);

-- Staff mobile numbers are private: the directory shows them with the last
-- four digits as xxxx.
CREATE TEMP TABLE demo_dir ON COMMIT DROP AS
SELECT v.n, v.name, v.category, v.route, v.area,
       -- a 5 right after the prefix marks a directory number (see the calls)
       v.prefix || (5 * v.block + (v.n * 104729) % v.block) AS phone,
       (v.category = 'Staff') AS private,
       (7368787::bigint * v.n % 99999999)::integer AS destination_id
FROM (VALUES ( 1, 'Highveld Mining Supplies',    'Customers',  'Local',         '011',   'Johannesburg'),
             ( 2, 'Cape Fruit Exporters',        'Customers',  'National',      '021',   'Cape Town'),
             ( 3, 'Durban Harbour Freight',      'Customers',  'National',      '031',   'Durban'),
             ( 4, 'Pretoria Steel Works',        'Customers',  'National',      '012',   'Pretoria'),
             ( 5, 'Sandton Retail Group',        'Customers',  'Local',         '011',   'Sandton'),
             ( 6, 'Lowveld Citrus Co-op',        'Customers',  'National',      '013',   'Nelspruit'),
             ( 7, 'Bay Auto Parts',              'Customers',  'National',      '041',   'Port Elizabeth'),
             ( 8, 'Gaborone Traders',            'Customers',  'International', '00267', 'Botswana'),
             ( 9, 'Harare Distributors',         'Customers',  'International', '00263', 'Zimbabwe'),
             (10, 'Midrand Pharma',              'Customers',  'Local',         '011',   'Midrand'),
             (11, 'Rand Packaging',              'Suppliers',  'Local',         '011',   'Germiston'),
             (12, 'Boland Paper Mills',          'Suppliers',  'National',      '021',   'Cape Town'),
             (13, 'Natal Tyre Centre',           'Suppliers',  'National',      '031',   'Durban'),
             (14, 'Fleetmax Diesel',             'Suppliers',  'Mobile',        '082',   'Vodacom Mobile'),
             (15, 'Office Depot Gauteng',        'Suppliers',  'Local',         '011',   'Randburg'),
             (16, 'Shenzhen Electronics Ltd',    'Suppliers',  'International', '0086',  'China'),
             (17, 'Hamburg Ersatzteile GmbH',    'Suppliers',  'International', '0049',  'Germany'),
             (18, 'Leeds Conveyor Systems',      'Suppliers',  'International', '0044',  'United Kingdom'),
             (19, 'First Capital Bank Business', 'Banks',      'Local',         '011',   'Johannesburg'),
             (20, 'Standard Trust Bank',         'Banks',      'Local',         '011',   'Sandton'),
             (21, 'Nedvest Bank Forex Desk',     'Banks',      'National',      '021',   'Cape Town'),
             (22, 'Revenue Service Contact Centre', 'Government', 'National',   '012',   'Pretoria'),
             (23, 'Department of Labour',        'Government', 'National',      '012',   'Pretoria'),
             (24, 'City Rates and Taxes',        'Government', 'Local',         '011',   'Johannesburg'),
             (25, 'Jetline Express',             'Couriers',   'Neotel',        '0105',  'Neotel Network'),
             (26, 'Road Runner Couriers',        'Couriers',   'Local',         '011',   'Kempton Park'),
             (27, 'SkyBridge Air Freight',       'Couriers',   'VOIP',          '087',   'VoIP Network'),
             (28, 'Thabo Mokoena (mobile)',      'Staff',      'Mobile',        '082',   'Vodacom Mobile'),
             (29, 'Sarah Smith (mobile)',        'Staff',      'Mobile',        '083',   'MTN Mobile'),
             (30, 'Johan Botha (mobile)',        'Staff',      'Mobile',        '072',   'Vodacom Mobile'),
             (31, 'Priya Naidoo (mobile)',       'Staff',      'Mobile',        '084',   'Cell C Mobile'),
             (32, 'Fleet Controller (mobile)',   'Staff',      'Mobile',        '073',   'MTN Mobile'),
             (33, 'Netcare Ambulance Dispatch',  'Emergency',  'Local',         '011',   'Johannesburg'),
             (34, 'Fire and Rescue',             'Emergency',  'Local',         '011',   'Kempton Park'),
             (35, 'Sentinel Armed Response',     'Emergency',  'Mobile',        '083',   'MTN Mobile'),
             (36, 'Global Travel Desk',          'Travel',     'VOIP',          '087',   'VoIP Network'),
             (37, 'Airport Shuttle Services',    'Travel',     'Local',         '011',   'Kempton Park'),
             (38, 'Cityview Hotel',              'Travel',     'National',      '021',   'Cape Town'),
             (39, 'London Agent',                'Travel',     'International', '0044',  'United Kingdom'),
             (40, 'Durban Branch',               'Branches',   'Neotel',        '0105',  'Neotel Network'),
             (41, 'Cape Town Branch',            'Branches',   'VOIP',          '087',   'VoIP Network'),
             (42, 'Port Elizabeth Depot',        'Branches',   'Neotel',        '0105',  'Neotel Network'),
             (43, 'Conference Bridge',           'Branches',   'VOIP',          '087',   'VoIP Network'),
             (44, 'Bloemfontein Depot',          'Branches',   'National',      '051',   'Bloemfontein'))
     w(n, name, category, route, prefix, area)
CROSS JOIN LATERAL (
    SELECT w.*, CASE WHEN w.route = 'International' THEN 10000000
                     WHEN w.route = 'Neotel' THEN 100000
                     ELSE 1000000 END AS block
) v;

INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber,
                          CategoryDesc, CategoryID, Show_PhoneNumber,
                          PrivateNumber, PrivateDigits)
SELECT d.destination_id, d.name, d.phone, d.category, g.ListItemBcc,
       CASE WHEN d.private THEN left(d.phone, length(d.phone) - 4) || 'xxxx' ELSE d.phone END,
       d.private, 4
FROM demo_dir d
JOIN GeneralLists g ON g.ListID = 1 AND g.ListItemDesc = d.category
ORDER BY d.name;

------------------------------------------------------------------------------
-- Lookup pools for the call generator. Each pool is laid out over a fixed
-- number of slots, so a call picks its members with one equality join on a
-- random slot number. pg_temp.demo_pick spreads the members over the slots.
------------------------------------------------------------------------------

CREATE FUNCTION pg_temp.demo_pick(slot integer, salt integer, modulus bigint)
RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT ((hashint4(slot * 16 + salt) & 2147483647) % modulus)::integer
$$;

-- Extensions by their weight, over 10000 slots.
CREATE UNLOGGED TABLE demo_load_ext_slot AS
WITH c AS (
    SELECT e.*, sum(weight) OVER (ORDER BY idx) AS hi, sum(weight) OVER () AS total
    FROM demo_ext e
)
SELECT g AS slot, c.number, c.full_name, c.division_id, c.division_number,
       c.division_name, c.department_id, c.department_number, c.department_name,
       (1 + c.markup_per / 100)::double precision AS markup
FROM c, generate_series(floor((hi - weight) / total * 10000)::integer,
                        floor(hi / total * 10000)::integer - 1) g;

-- Number plans per route: prefix, place, digits after the prefix, the rate
-- per second and the connection charge. Repeated rows weight a place.
CREATE TEMP TABLE demo_area ON COMMIT DROP AS
SELECT row_number() OVER (PARTITION BY o.route ORDER BY o.ord) - 1 AS k,
       count(*) OVER (PARTITION BY o.route) AS cnt, o.*
FROM (SELECT row_number() OVER () AS ord, v.*
FROM (VALUES ('Local',         '011',   'Johannesburg',         7, 0.0075, 0.10),
             ('Local',         '011',   'Johannesburg',         7, 0.0075, 0.10),
             ('Local',         '011',   'Sandton',              7, 0.0075, 0.10),
             ('Local',         '011',   'Randburg',             7, 0.0075, 0.10),
             ('Local',         '011',   'Kempton Park',         7, 0.0075, 0.10),
             ('Local',         '011',   'Germiston',            7, 0.0075, 0.10),
             ('Local',         '011',   'Midrand',              7, 0.0075, 0.10),
             ('Local',         '011',   'Soweto',               7, 0.0075, 0.10),
             ('National',      '021',   'Cape Town',            7, 0.0158, 0.10),
             ('National',      '021',   'Cape Town',            7, 0.0158, 0.10),
             ('National',      '031',   'Durban',               7, 0.0158, 0.10),
             ('National',      '031',   'Durban',               7, 0.0158, 0.10),
             ('National',      '012',   'Pretoria',             7, 0.0158, 0.10),
             ('National',      '041',   'Port Elizabeth',       7, 0.0158, 0.10),
             ('National',      '051',   'Bloemfontein',         7, 0.0158, 0.10),
             ('National',      '043',   'East London',          7, 0.0158, 0.10),
             ('National',      '013',   'Nelspruit',            7, 0.0158, 0.10),
             ('National',      '015',   'Polokwane',            7, 0.0158, 0.10),
             ('National',      '053',   'Kimberley',            7, 0.0158, 0.10),
             ('Mobile',        '082',   'Vodacom Mobile',       7, 0.0283, 0.10),
             ('Mobile',        '072',   'Vodacom Mobile',       7, 0.0283, 0.10),
             ('Mobile',        '083',   'MTN Mobile',           7, 0.0283, 0.10),
             ('Mobile',        '073',   'MTN Mobile',           7, 0.0283, 0.10),
             ('Mobile',        '084',   'Cell C Mobile',        7, 0.0283, 0.10),
             ('Mobile',        '081',   'Telkom Mobile',        7, 0.0283, 0.10),
             ('International', '0044',  'United Kingdom',       8, 0.0550, 0.25),
             ('International', '001',   'United States',        9, 0.0550, 0.25),
             ('International', '0049',  'Germany',              8, 0.0550, 0.25),
             ('International', '0061',  'Australia',            8, 0.0650, 0.25),
             ('International', '0086',  'China',                8, 0.0700, 0.25),
             ('International', '0091',  'India',                8, 0.0700, 0.25),
             ('International', '00263', 'Zimbabwe',             8, 0.0450, 0.25),
             ('International', '00267', 'Botswana',             8, 0.0450, 0.25),
             ('International', '0031',  'Netherlands',          8, 0.0550, 0.25),
             ('International', '00971', 'United Arab Emirates', 8, 0.0650, 0.25),
             ('Neotel',        '0105',  'Neotel Network',       6, 0.0060, 0.05),
             ('VOIP',          '087',   'VoIP Network',         7, 0.0040, 0.00))
     v(route, prefix, area, digits, rate, connect)) o;

-- Everything a call takes from its route and direction, over 2520 slots: the
-- trunk line (landline, GSM, Neotel or SIP lines out; landline and Neotel
-- lines in; 0.4 % on the unconfigured line 99), the place and number plan,
-- and for a third of the slots a call-directory number of that route.
CREATE UNLOGGED TABLE demo_load_route_slot AS
WITH slot AS (
    SELECT r.route, d.inbound, g AS slot,
           CASE WHEN pg_temp.demo_pick(g, 1, 1000) < 4 THEN 'UNK'
                WHEN d.inbound AND r.route <> 'VOIP' THEN 'IN'
                WHEN r.route = 'Mobile' THEN 'GSM'
                WHEN r.route = 'Neotel' THEN 'NEO'
                WHEN r.route = 'VOIP' THEN 'SIP'
                ELSE 'LAND'
           END AS pool,
           pg_temp.demo_pick(g, 2, 100) < 33 AS with_dir
    FROM (VALUES ('Local'), ('National'), ('International'), ('Mobile'), ('Neotel'), ('VOIP')) r(route)
    CROSS JOIN (VALUES (false), (true)) d(inbound)
    CROSS JOIN generate_series(0, 2519) g
), trunk AS (
    SELECT t.*, row_number() OVER (PARTITION BY pool ORDER BY n) - 1 AS k,
           count(*) OVER (PARTITION BY pool) AS cnt
    FROM (SELECT pool, number, name, n FROM demo_trunk
          UNION ALL
          SELECT 'IN', number, name, n FROM demo_trunk WHERE pool IN ('LAND', 'NEO')) t
), dir AS (
    SELECT d.*, row_number() OVER (PARTITION BY route ORDER BY n) - 1 AS k,
           count(*) OVER (PARTITION BY route) AS cnt
    FROM demo_dir d
)
SELECT s.route, s.inbound, s.slot,
       t.number AS trunk_number, t.name AS trunk_name,
       a.prefix, a.area, a.digits, (10 ^ (a.digits - 1))::bigint AS block,
       a.rate::double precision AS rate, a.connect::double precision AS connect,
       dr.phone AS dir_phone, dr.area AS dir_area, dr.name AS dir_name
FROM slot s
JOIN trunk t ON t.pool = s.pool AND t.k = pg_temp.demo_pick(s.slot, 3, t.cnt)
JOIN demo_area a ON a.route = s.route AND a.k = pg_temp.demo_pick(s.slot, 4, a.cnt)
LEFT JOIN dir dr ON s.with_dir AND dr.route = s.route
                AND dr.k = pg_temp.demo_pick(s.slot, 5, dr.cnt);

-- Account codes and PINs keyed with outgoing calls, over 10000 slots: a PIN
-- on 12 % of them, an account code on 8 %, independently.
CREATE UNLOGGED TABLE demo_load_code_slot AS
WITH pin AS (
    SELECT number, full_name, row_number() OVER (ORDER BY n) - 1 AS k, count(*) OVER () AS cnt
    FROM demo_pin
), acc AS (
    SELECT code, full_name, row_number() OVER (ORDER BY n) - 1 AS k, count(*) OVER () AS cnt
    FROM demo_acc
)
SELECT g AS slot, p.number AS pin_code, p.full_name AS pin_name,
       a.code AS acc_code, a.full_name AS acc_name
FROM generate_series(0, 9999) g
LEFT JOIN pin p ON pg_temp.demo_pick(g, 6, 100) < 12 AND p.k = pg_temp.demo_pick(g, 7, p.cnt)
LEFT JOIN acc a ON pg_temp.demo_pick(g, 8, 100) < 8 AND a.k = pg_temp.demo_pick(g, 9, a.cnt);

-- Hours from 13 months ago up to now, each with its share of the calls:
-- office hours and weekdays are busy, nights and Sundays quiet. Today so far
-- gets 1.2 % of all calls once the working day is under way (scaled down
-- before 08:00), so it is several times busier than an ordinary day. The
-- counts are cut from running totals so they add up to exactly :calls.
CREATE UNLOGGED TABLE demo_load_hour WITH (parallel_workers = 6) AS
WITH p AS (
    SELECT calls, now_ts, date_trunc('day', now_ts) AS today,
           date_trunc('hour', now_ts) - interval '13 months' AS first_hour,
           floor(calls * 0.012
                 * least(1, extract(epoch FROM now_ts - date_trunc('day', now_ts)) / (8 * 3600)))
               AS today_calls
    FROM demo_param
), h AS (
    SELECT s AS slot_start, least(s + interval '1 hour', p.now_ts) AS slot_end,
           (s >= p.today) AS is_today,
           CASE WHEN s >= p.today THEN p.today_calls ELSE p.calls - p.today_calls END AS group_calls,
           hour_weight.w
           * CASE WHEN s >= p.today THEN 1
                  ELSE (ARRAY[0.10, 1.00, 1.05, 1.05, 1.00, 0.85, 0.25])[extract(dow FROM s)::integer + 1]
             END
           * extract(epoch FROM least(s + interval '1 hour', p.now_ts) - s) / 3600 AS w
    FROM p
    CROSS JOIN generate_series(p.first_hour, p.now_ts, interval '1 hour') s
    CROSS JOIN LATERAL (
        SELECT CASE WHEN s >= p.today THEN greatest(v.w, 0.5) ELSE v.w END AS w
        FROM (SELECT (ARRAY[0.02, 0.01, 0.01, 0.01, 0.01, 0.03, 0.10, 0.40, 1.00, 1.40, 1.50, 1.30,
                            0.90, 1.00, 1.30, 1.30, 1.00, 0.60, 0.30, 0.15, 0.10, 0.07, 0.05, 0.03])
                         [extract(hour FROM s)::integer + 1] AS w) v
    ) hour_weight
    WHERE s < p.now_ts
), c AS (
    SELECT h.*,
           sum(w) OVER (PARTITION BY is_today ORDER BY slot_start) AS hi,
           sum(w) OVER (PARTITION BY is_today) AS total
    FROM h
)
SELECT d.*, sum(d.n) OVER (ORDER BY d.slot_start) - d.n AS ids_before
FROM (SELECT slot_start, to_char(slot_start, 'DD/MM/YYYY HH24:') AS hour_text,
             extract(epoch FROM slot_end - slot_start)::integer AS seconds,
             (floor(hi / total * group_calls) - floor((hi - w) / total * group_calls))::integer AS n
      FROM c) d;

ANALYZE Divisions, Departments, MarkUpRates, Extensions, TrunkLines, AccountCode,
        PinNumbers, Destinations, GeneralLists, demo_load_ext_slot, demo_load_route_slot,
        demo_load_code_slot, demo_load_hour;

------------------------------------------------------------------------------
-- Calls
--
-- Three steps: the random draws of every call, the calls made from the draws
-- and the pools, one copy into TelephoneCalls. The first two run in parallel
-- workers where the server has them to spare, which is why their work tables
-- are ordinary (unlogged) tables: workers cannot read temporary ones. Random
-- numbers are hashes of the call number rather than random(), which workers
-- may not call; so the calls do not depend on how the rows are shared out.
------------------------------------------------------------------------------

-- A uniform number in [0, 1): draw number k of call id.
CREATE FUNCTION pg_temp.demo_draw(id bigint, k integer)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (hashint8extended(id, k) & 9007199254740991)::double precision / 9007199254740992
$$;

SET LOCAL max_parallel_workers_per_gather = 6;
SET LOCAL parallel_setup_cost = 0;
SET LOCAL parallel_tuple_cost = 0.001;
SET LOCAL min_parallel_table_scan_size = 0;
-- The leader only stores what the workers make.
SET LOCAL parallel_leader_participation = off;

-- Calls are numbered in time order: hour by hour, ids_before + 1 onwards.
CREATE UNLOGGED TABLE demo_load_draw WITH (parallel_workers = 6) AS
SELECT c.id, c.slot_start, c.hour_text,
       floor(pg_temp.demo_draw(c.id, 0) * c.seconds)::integer AS off,
       pg_temp.demo_draw(c.id, 1) AS u_type,
       pg_temp.demo_draw(c.id, 2) AS u_route,
       pg_temp.demo_draw(c.id, 3) AS u_answer,
       pg_temp.demo_draw(c.id, 4) AS u_len,
       pg_temp.demo_draw(c.id, 5) AS u_dur,
       pg_temp.demo_draw(c.id, 6) AS u_ringlen,
       pg_temp.demo_draw(c.id, 7) AS u_ring,
       pg_temp.demo_draw(c.id, 8) AS u_number,
       floor(pg_temp.demo_draw(c.id, 9) * 10000)::integer AS ext_slot,
       floor(pg_temp.demo_draw(c.id, 10) * 2520)::integer AS route_slot,
       floor(pg_temp.demo_draw(c.id, 11) * 10000)::integer AS code_slot
FROM (SELECT h.ids_before + g AS id, h.slot_start, h.hour_text, h.seconds
      FROM demo_load_hour h
      CROSS JOIN LATERAL generate_series(1, h.n) g) c;

-- From the inside out: the call type and route, then duration, ring time and
-- direction, then the extension, route slot and codes with the rated cost,
-- and last the display texts.
CREATE UNLOGGED TABLE demo_load_calls AS
SELECT x.id AS TelephoneCallID,
       x.slot_start + x.off * interval '1 second' AS CallDateTime,
       x.slot_start::date AS CallDate,
       x.call_type AS CallType,
       1 AS CallMarker,
       x.extension AS Extension,
       x.extension_name AS ExtensionName,
       x.number_out AS NumberOut,
       x.area AS AreaName,
       x.destination AS DestinationName,
       x.route AS Carrier_Route,
       x.duration AS Duration,
       x.cents * 0.01 AS CallCost,
       x.vat_cents * 0.01 AS CallCost_VAT,
       x.trunk_number AS TrunkNumber,
       x.trunk_name AS TrunkName,
       x.division_id AS DivisionsID,
       x.division_number AS Division_Number,
       x.division_name AS Division_Name,
       x.department_id AS DepartmentID,
       x.department_number AS Department_Number,
       x.department_name AS Department_Name,
       x.acc_code AS AccountCode,
       x.acc_name AS AccountName,
       x.pin_code AS PinCode,
       x.pin_name AS PinName,
       x.hour_text || lpad((x.off / 60)::text, 2, '0') || ':' || lpad((x.off % 60)::text, 2, '0')
           AS Show_CallDateTime,
       -- M:SS, MM:SS, H:MM:SS or HH:MM:SS: no leading zero on the first field
       CASE WHEN x.duration < 3600
            THEN (x.duration / 60) || ':' || lpad((x.duration % 60)::text, 2, '0')
            ELSE (x.duration / 3600) || ':' || lpad((x.duration % 3600 / 60)::text, 2, '0')
                 || ':' || lpad((x.duration % 60)::text, 2, '0')
       END AS Show_Duration,
       (x.ring / 60) || ':' || lpad((x.ring % 60)::text, 2, '0') AS Show_RingTime,
       'R' || (x.cents / 100) || ',' || lpad((x.cents % 100)::text, 2, '0') AS Show_CallCost,
       'R' || (x.vat_cents / 100) || ',' || lpad((x.vat_cents % 100)::text, 2, '0') AS Show_CallCostVAT,
       CASE WHEN x.acc_code <> '' THEN '*****' ELSE '' END AS Show_AccDummy,
       CASE WHEN x.pin_code <> '' THEN '*****' ELSE '' END AS Show_PinDummy
FROM (
    SELECT y.*, (y.cents * 115 + 50) / 100 AS vat_cents  -- VAT 15 %, rounded
    FROM (
        SELECT c.id, c.slot_start, c.hour_text, c.off, c.call_type, c.route,
               c.duration, c.ring,
               e.number AS extension, e.full_name AS extension_name,
               e.division_id, e.division_number, e.division_name,
               e.department_id, e.department_number, e.department_name,
               rs.trunk_number, rs.trunk_name,
               -- Directory numbers have a 5 right after the prefix, made-up
               -- numbers never do, so a made-up number is never in the directory.
               coalesce(rs.dir_phone,
                        rs.prefix
                        || lpad((floor(c.u_number * 9 * rs.block)::bigint
                                 + CASE WHEN c.u_number * 9 >= 5 THEN rs.block ELSE 0 END)::text,
                                rs.digits, '0')) AS number_out,
               coalesce(rs.dir_area, rs.area) AS area,
               coalesce(rs.dir_name, '') AS destination,
               -- answered outgoing calls: connection charge plus per-second
               -- rate, times the department's mark-up, in cents
               CASE WHEN c.call_type IN ('O', 'OT') AND c.duration > 0
                    THEN floor((rs.connect + rs.rate * c.duration) * e.markup * 100 + 0.5)::bigint
                    ELSE 0
               END AS cents,
               coalesce(cs.acc_code, '') AS acc_code, coalesce(cs.acc_name, '') AS acc_name,
               coalesce(cs.pin_code, '') AS pin_code, coalesce(cs.pin_name, '') AS pin_name
        FROM (
            SELECT q.*,
                   CASE WHEN q.call_type = 'U' THEN 0
                        -- outgoing calls nobody answered
                        WHEN q.call_type IN ('O', 'OT') AND q.u_answer < 0.03 THEN 0
                        -- a line left open for hours
                        WHEN q.u_len < 0.0005 THEN 36000 + floor(q.u_dur * 3600)::integer
                        WHEN q.u_len < 0.03 THEN 1200 + floor(q.u_dur * 5400)::integer
                        WHEN q.u_len < 0.30 THEN 30 + floor(-ln(1 - q.u_dur) * 400)::integer
                        ELSE 3 + floor(-ln(1 - q.u_dur) * 90)::integer
                   END AS duration,
                   CASE WHEN q.call_type = 'U' AND q.u_ringlen < 0.002
                        THEN 600 + floor(q.u_ring * 120)::integer  -- ringing in an empty office
                        WHEN q.call_type = 'U' THEN 8 + floor(q.u_ring * 60)::integer
                        ELSE 2 + floor(q.u_ring * 18)::integer
                   END AS ring,
                   q.call_type IN ('I', 'IT', 'U') AS inbound,
                   q.call_type IN ('O', 'OT') AS outbound
            FROM (
                SELECT r.*,
                       CASE WHEN r.u_type < 0.44 THEN 'O' WHEN r.u_type < 0.49 THEN 'OT'
                            WHEN r.u_type < 0.80 THEN 'I' WHEN r.u_type < 0.85 THEN 'IT'
                            WHEN r.u_type < 0.985 THEN 'U'
                            -- codes outside the five the workstation knows
                            WHEN r.u_type < 0.995 THEN 'X' ELSE 'Z' END AS call_type,
                       CASE WHEN r.u_route < 0.32 THEN 'Local' WHEN r.u_route < 0.54 THEN 'National'
                            WHEN r.u_route < 0.80 THEN 'Mobile' WHEN r.u_route < 0.85 THEN 'International'
                            WHEN r.u_route < 0.92 THEN 'Neotel' ELSE 'VOIP' END AS route
                FROM demo_load_draw r
            ) q
        ) c
        JOIN demo_load_ext_slot e ON e.slot = c.ext_slot
        JOIN demo_load_route_slot rs ON rs.route = c.route AND rs.inbound = c.inbound
                                    AND rs.slot = c.route_slot
        LEFT JOIN demo_load_code_slot cs ON c.outbound AND cs.slot = c.code_slot
    ) y
) x;

SET LOCAL parallel_leader_participation = on;

-- Indexes are dropped for the copy and built again afterwards: one sorted
-- build per index is many times faster than maintaining eight indexes row by
-- row. TelephoneCallID comes from the draws above rather than one sequence
-- call per row, and CallDate comes with the rows, so the trigger that derives
-- it can rest meanwhile. So do the per-day summaries' triggers: the calls are
-- summed once they are all in, by parallel workers, in this same transaction.
CREATE TEMP TABLE demo_call_index ON COMMIT DROP AS
SELECT i.indexname, i.indexdef
FROM pg_indexes i
WHERE i.schemaname = current_schema() AND i.tablename = 'telephonecalls'
  AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conname = i.indexname);

SELECT format('DROP INDEX %I', indexname) FROM demo_call_index \gexec

ALTER TABLE TelephoneCalls DISABLE TRIGGER USER;

-- Where the database keeps the codes' masks in the rows (schema.sql), they
-- come with the rows, all codes learnt at once (their trigger rests with
-- the others).
SELECT EXISTS (SELECT FROM pg_attribute AS a WHERE a.attrelid = 'telephonecalls'::regclass
               AND a.attname = 'pincode_mask' AND NOT a.attisdropped) AS demo_masks \gset
\if :demo_masks
DO $$
BEGIN
    PERFORM Code_Masks_Add('pin_masks', ARRAY(SELECT DISTINCT PinCode FROM demo_load_calls));
    PERFORM Code_Masks_Add('account_masks', ARRAY(SELECT DISTINCT AccountCode FROM demo_load_calls));
END
$$;

INSERT INTO TelephoneCalls (
    TelephoneCallID, CallDateTime, CallDate, CallType, CallMarker, Extension,
    ExtensionName, NumberOut, AreaName, DestinationName, Carrier_Route, Duration,
    CallCost, CallCost_VAT, TrunkNumber, TrunkName, DivisionsID, Division_Number,
    Division_Name, DepartmentID, Department_Number, Department_Name, AccountCode,
    AccountName, PinCode, PinName, Show_CallDateTime, Show_Duration,
    Show_RingTime, Show_CallCost, Show_CallCostVAT, Show_AccDummy, Show_PinDummy,
    PinCode_Mask, AccountCode_Mask)
SELECT d.*,
       CASE WHEN coalesce(d.PinCode, '') = '' THEN d.PinCode ELSE pm.Mask END,
       CASE WHEN coalesce(d.AccountCode, '') = '' THEN d.AccountCode ELSE am.Mask END
FROM demo_load_calls AS d
LEFT JOIN Pin_Masks AS pm ON pm.Code = d.PinCode
LEFT JOIN Account_Masks AS am ON am.Code = d.AccountCode;
\else
INSERT INTO TelephoneCalls (
    TelephoneCallID, CallDateTime, CallDate, CallType, CallMarker, Extension,
    ExtensionName, NumberOut, AreaName, DestinationName, Carrier_Route, Duration,
    CallCost, CallCost_VAT, TrunkNumber, TrunkName, DivisionsID, Division_Number,
    Division_Name, DepartmentID, Department_Number, Department_Name, AccountCode,
    AccountName, PinCode, PinName, Show_CallDateTime, Show_Duration,
    Show_RingTime, Show_CallCost, Show_CallCostVAT, Show_AccDummy, Show_PinDummy)
TABLE demo_load_calls;
\endif

ALTER TABLE TelephoneCalls ENABLE TRIGGER USER;

SELECT TelephoneCalls_Summaries_Rebuild();

DROP TABLE demo_load_draw, demo_load_calls;

-- The definition of an index of the partitioned table reads "ON ONLY", which
-- would make it on the parent alone, invalid, with none on the months.
SELECT regexp_replace(indexdef, ' ON ONLY ', ' ON ') FROM demo_call_index \gexec

-- The calls were numbered in time order above; the rating program goes on
-- from the last number.
SELECT setval(pg_get_serial_sequence('telephonecalls', 'telephonecallid'),
              greatest(max(TelephoneCallID), 1), max(TelephoneCallID) IS NOT NULL)
FROM TelephoneCalls \gset

------------------------------------------------------------------------------
-- Budgets: a budget for every budgeted extension and PIN, used by its calls
-- since the last reset of its rule.
------------------------------------------------------------------------------

INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, LastName, Number, Budget,
                     LastDateTime, ResetID, ResetHow, ResetWhen, ResetTime,
                     ResetType, COS_Open, COS_Close, Dummy_Number)
SELECT b.kind, b.id, b.first_name, b.last_name, b.number,
       (ARRAY[250, 500, 750, 1000, 1500])[1 + b.n % 5],
       -- the moment of the last reset under the row's rule
       CASE b.n % 4
            WHEN 0 THEN p.today - interval '20 days' + interval '10 hours'
            WHEN 1 THEN date_trunc('month', p.now_ts)
            WHEN 2 THEN p.monday - CASE WHEN p.monday > p.now_ts THEN interval '7 days'
                                        ELSE interval '0' END
            ELSE p.today + interval '8 hours 30 minutes'
                 - CASE WHEN p.today + interval '8 hours 30 minutes' > p.now_ts
                        THEN interval '1 day' ELSE interval '0' END
       END,
       CASE WHEN b.n % 4 = 0 THEN 0 ELSE 1 END,
       (ARRAY[0, 4, 3, 2])[1 + b.n % 4],
       (ARRAY[0, 0, 1, 17])[1 + b.n % 4],
       CASE WHEN b.n % 4 = 2 THEN 17 ELSE 0 END,
       (ARRAY['Manual', 'Automatic - Montlh 1st of Month',
              'Automatic - Weekly Monday - 08:30 am', 'Automatic - Daily 08:30 am'])[1 + b.n % 4],
       CASE WHEN b.kind = 1 AND b.n % 3 = 0 THEN 3 ELSE 1 END,
       1, '*****'
FROM (SELECT u.*, row_number() OVER (ORDER BY u.kind, u.number)::integer AS n
      FROM (SELECT 0 AS kind, id, first_name, last_name, number FROM demo_ext WHERE budgeted
            UNION ALL
            SELECT 1, id, first_name, last_name, number FROM demo_pin WHERE budgeted) u) b,
     (SELECT now_ts, date_trunc('day', now_ts) AS today,
             date_trunc('week', now_ts) + interval '8 hours 30 minutes' AS monday
      FROM demo_param) p;

-- The server side charges each call, VAT included, to the budget of its
-- extension or PIN until the next reset.
UPDATE Budgets b
SET Used = coalesce((SELECT sum(c.CallCost_VAT) FROM TelephoneCalls c
                     WHERE c.Extension = b.Number AND c.CallDateTime >= b.LastDateTime), 0)
WHERE b.Budget_ID = 0;

UPDATE Budgets b
SET Used = coalesce((SELECT sum(c.CallCost_VAT) FROM TelephoneCalls c
                     WHERE c.PinCode = b.Number AND c.CallDateTime >= b.LastDateTime), 0)
WHERE b.Budget_ID = 1;

UPDATE Budgets SET Balance = Budget - Used;

DROP TABLE demo_load_hour, demo_load_ext_slot, demo_load_route_slot, demo_load_code_slot;

-- Example alert rules. Those on fire now and then on the live feed's calls
-- (an international call not to the branch office in Botswana, a dear call,
-- a budget passing its percentage); the burst rule would fire only on a
-- feed running much faster than the demo's and is off.
DO $$
BEGIN
    IF to_regclass('alertrules') IS NOT NULL THEN
        INSERT INTO AlertRules (RuleName, RuleKind, Prefixes, AllowedNumbers)
        VALUES ('International and premium-rate numbers', 'Number', '{00,0900}', '{00267}');
        INSERT INTO AlertRules (RuleName, RuleKind, MinCost)
        VALUES ('A single call over 100.00', 'Cost', 100.00);
        INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom, BusinessTo, MinCost)
        VALUES ('Dear calls out of hours', 'AfterHours', '{1,2,3,4,5}', '07:00', '18:00', 20.00);
        INSERT INTO AlertRules (RuleName, Enabled, RuleKind, BurstKey, MaxCalls, WindowMinutes)
        VALUES ('More than 15 calls from one extension in 10 minutes', false, 'Burst', 'Extension',
                15, 10);
        INSERT INTO AlertRules (RuleName, RuleKind, BudgetKind, BudgetPercent)
        VALUES ('Extension budget 80 % used', 'Budget', 0, 80),
               ('PIN budget 90 % used', 'Budget', 1, 90);
    END IF;
END
$$;

COMMIT;

------------------------------------------------------------------------------
-- The carriers' bills, where the database has their tables (server/bills.sql).
-- Two example formats, and one bill in the first of them
-- written straight into Bills and Bill_Lines as an import stores it, then
-- matched. The bill is for the trunk with the most outbound calls last
-- month; the carrier bills each answered outbound call of it at our cost,
-- in its own time zone and in the international form of the number, with
-- these differences planted:
--   * the calls to the least common route among them billed at a new rate,
--     10 % dearer (rounded to the cent);
--   * every 7th call billed 3 seconds late and a second longer (within the
--     tolerances of 5 and 2 seconds: still matched);
--   * the first call billed 6 seconds late (just past the tolerance: a line
--     with no call, and the call one with no line);
--   * the second call billed twice (the second line a duplicate);
--   * a call never made (a number nobody dialled);
--   * the call half-way through the month's left off the bill (a call with no
--     line).
------------------------------------------------------------------------------

SELECT to_regclass('bills') IS NOT NULL AS demo_bills \gset
\if :demo_bills
BEGIN;

TRUNCATE Bill_Matches, Bill_Lines, Bills, Bill_Formats RESTART IDENTITY CASCADE;

INSERT INTO Bill_Formats (Format_Name, Delimiter, Time_Column, Date_Column, Number_Column,
                          Duration_Column, Amount_Column, Trunk_Column, Rate_Column, Date_Style,
                          Duration_Style, Decimal_Mark, Time_Zone, Time_Tolerance,
                          Duration_Tolerance, Country_Code, Amount_Includes_VAT)
VALUES ('Telkom CDR', ',', 'Start', NULL, 'Dialled', 'Seconds', 'Charge', NULL, 'Rate', 'YMD',
        'seconds', '.', 'Africa/Johannesburg', 5, 2, '27', false),
       ('EuroTel Einzelverbindungen', ';', 'Uhrzeit', 'Datum', 'Rufnummer', 'Dauer', 'Betrag',
        'Anschluss', 'Tarif', 'DMY', 'hms', ',', 'Europe/Berlin', 10, 3, '27', false);

CREATE TEMP TABLE demo_bill_calls ON COMMIT DROP AS
WITH month AS (
    SELECT date_trunc('month', localtimestamp) - interval '1 month' AS first,
           date_trunc('month', localtimestamp) AS next
), trunk AS (
    SELECT c.TrunkNumber
    FROM TelephoneCalls c, month
    WHERE c.CallDateTime >= month.first AND c.CallDateTime < month.next
      AND c.CallType IN ('O', 'OT') AND c.Duration > 0 AND c.TrunkNumber <> ''
    GROUP BY c.TrunkNumber ORDER BY count(*) DESC, c.TrunkNumber LIMIT 1
)
SELECT row_number() OVER (ORDER BY c.CallDateTime, c.TelephoneCallID)::integer AS n,
       count(*) OVER () AS calls,
       c.TelephoneCallID, c.CallDateTime, c.NumberOut, c.Duration, c.CallCost, c.TrunkNumber,
       coalesce(nullif(c.Carrier_Route, ''), 'Other') AS route
FROM TelephoneCalls c, month, trunk
WHERE c.CallDateTime >= month.first AND c.CallDateTime < month.next
  AND c.TrunkNumber = trunk.TrunkNumber AND c.CallType IN ('O', 'OT') AND c.Duration > 0;

-- The route billed at the new rate.
CREATE TEMP TABLE demo_bill_rate ON COMMIT DROP AS
SELECT route FROM demo_bill_calls GROUP BY route ORDER BY count(*), route LIMIT 1;

INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash, Line_Count, Total_Amount)
SELECT 'Telkom CDR', min(TrunkNumber),
       'telkom_' || to_char(date_trunc('month', localtimestamp) - interval '1 month', 'YYYY_MM')
           || '.csv',
       encode(sha256(convert_to('demo bill ' || localtimestamp::text, 'UTF8')), 'hex'), 0, 0
FROM demo_bill_calls
HAVING count(*) > 0;

-- The lines as the carrier writes them, before the line numbers.
CREATE TEMP TABLE demo_bill_line ON COMMIT DROP AS
SELECT c.CallDateTime + CASE WHEN c.n = 1 THEN interval '6 seconds'
                             WHEN c.n % 7 = 0 THEN interval '3 seconds'
                             ELSE interval '0' END AS call_time,
       CASE WHEN c.NumberOut LIKE '00%' THEN '+' || substr(c.NumberOut, 3)
            WHEN c.NumberOut LIKE '0%' THEN '+27' || substr(c.NumberOut, 2)
            ELSE c.NumberOut END AS number,
       c.Duration + CASE WHEN c.n % 7 = 0 THEN 1 ELSE 0 END AS duration,
       CASE WHEN c.route = r.route THEN round(c.CallCost * 1.10, 2) ELSE c.CallCost END AS amount,
       c.route AS rate, c.TrunkNumber, c.n
FROM demo_bill_calls c CROSS JOIN demo_bill_rate r
WHERE c.n <> c.calls / 2 OR c.calls < 6;

-- The duplicate of the second call, a second later.
INSERT INTO demo_bill_line
SELECT call_time + interval '1 second', number, duration, amount, rate, TrunkNumber, n
FROM demo_bill_line WHERE n = 2;
-- The call never made: in the middle of the month, to a number nobody dials.
INSERT INTO demo_bill_line
SELECT date_trunc('month', localtimestamp) - interval '16 days' + interval '10 hours 17 minutes',
       '+27 99 000 0111', 125, 4.75, 'National', min(TrunkNumber), 0
FROM demo_bill_calls HAVING count(*) > 0;

INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, NumberOut, Duration,
                        Amount, TrunkNumber, Rate_Name)
SELECT b.Bill_ID, 1 + row_number() OVER (ORDER BY l.call_time, l.n),
       (l.call_time AT TIME ZONE current_setting('TimeZone')) AT TIME ZONE 'Africa/Johannesburg',
       l.call_time, l.number, l.duration, l.amount, l.TrunkNumber, l.rate
FROM demo_bill_line l CROSS JOIN Bills b;

UPDATE Bills b SET Line_Count = s.lines, Total_Amount = s.total
FROM (SELECT count(*) AS lines, coalesce(sum(Amount), 0) AS total FROM Bill_Lines) s;

SELECT Bill_Match(Bill_ID) FROM Bills;

COMMIT;
\endif

-- Fresh statistics for the tables just filled (naming them keeps a database
-- owner who is not a superuser from a warning per system catalog).
ANALYZE TelephoneCalls, Divisions, Departments, MarkUpRates, Extensions,
        TrunkLines, AccountCode, PinNumbers, Destinations, GeneralLists, Budgets,
        HelpInfo, SystemDetails, LiveDisplaySettings, SecurityRole;
