// The object store the GDAL driver's tests read /vsis3/ paths from: s3rver on 127.0.0.1, on a port the system
// picks, with one bucket, and one key pair made for this run in place of s3rver's built-in one. Prints the port
// on a line of its own once it listens; ends on SIGTERM.
// Usage: NODE_PATH=<folder with s3rver> S3_TEST_ACCESS_KEY_ID=... S3_TEST_SECRET_ACCESS_KEY=... node serve.js DIRECTORY BUCKET
'use strict';

const S3rver = require('s3rver');
const AWSAccount = require('s3rver/lib/models/account');

const [directory, bucket] = process.argv.slice(2);
const accessKeyId = process.env.S3_TEST_ACCESS_KEY_ID;
const secretAccessKey = process.env.S3_TEST_SECRET_ACCESS_KEY;
if (!directory || !bucket || !accessKeyId || !secretAccessKey) {
  console.error('usage: serve.js DIRECTORY BUCKET, with S3_TEST_ACCESS_KEY_ID and S3_TEST_SECRET_ACCESS_KEY set');
  process.exit(2);
}

// Requests are signed with this run's pair alone.
AWSAccount.DUMMY_ACCOUNT.revokeAccessKey('S3RVER');
AWSAccount.DUMMY_ACCOUNT.createKeyPair(accessKeyId, secretAccessKey);

const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  directory,
  silent: true,
  vhostBuckets: false,
  configureBuckets: [{name: bucket}],
});

server.run().then(
  ({port}) => console.log(String(port)),
  (error) => {
    console.error(error);
    process.exit(1);
  });

process.on('SIGTERM', () => server.close().then(() => process.exit(0), () => process.exit(1)));
